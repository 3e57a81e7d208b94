// Resolution of SOM path expressions over any tree. The tree type answers, for its cheap
// Node handles:
//
//   bool   isNull(Node)                     Node  parent(Node)        qvString name(Node)
//   Node   firstChildNamed(Node, name)      (case-sensitive; null when none)
//   uint32 index(Node)                      the node's position among its alike siblings, from 1
//   void   all(Node, std::vector<Node>&)    the node and its alike siblings, in order
//   Node   sibling(Node, uint32 n)          the n-th node alike to it (null when none)
//   bool   hasModel()                       Node shortCut(name) (null when unknown)
//   Node   modelNode()
//
// The index stack holds one sibling index per level a first section climbed (lowest level
// first): a relative index counts from the position of the start node and its ancestors,
// and each matched section pops one entry, so the next section takes the level below.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/storage.h"
#include "lib/forms/som_proto_ids.h"
#include "lib/forms/som_syntax.h"

template <class Tree>
class KivoSomWalk {
 public:
  using Node = typename Tree::Node;

  KivoSomWalk(const Tree& tree, qvStorage<int32_t>& stack) : tree_(tree), stack_(stack) {}

  // 1 with the matches in `current` (grouped by the node they came from, the same node
  // possibly twice), 0 with `current` empty when a section matched nothing.
  int resolve(const Node& start, const KivoSomText& expression, std::vector<Node>& current) {
    stack_.Clear();
    current.clear();
    uint32_t from = 0;
    const KivoSomText body = skipLeadingBlanks(expression, from);
    if (from < body.length && body.text[from] == u'!') {
      if (!tree_.hasModel()) QvExThrow(KivoMsg::kSomSyntax);
      current.push_back(tree_.modelNode());
      static const char16_t kDatasets[] = u"datasets";
      if (!resolveSection({kDatasets, 8}, 1, current)) return clear(current);
      ++from;
    } else {
      current.push_back(start);
    }
    int first = 1;
    for (KivoSomText section; kivoSomNextSection(body, from, section); first = 0)
      if (!resolveSection(section, first, current)) return clear(current);
    return 1;
  }

 private:
  static KivoSomText skipLeadingBlanks(const KivoSomText& e, uint32_t& from) {
    while (from < e.length && kivoSomIsBlank(e.text[from])) ++from;
    return e;
  }

  static int clear(std::vector<Node>& current) {
    current.clear();
    return 0;
  }

  int resolveSection(const KivoSomText& text, int first, std::vector<Node>& current) {
    const KivoSomSection section = kivoSomParseSection(text, first);
    if (section.isShortCut()) {
      if (section.name.Length() == 1) return !current.empty();
      if (!tree_.hasModel()) QvExThrow(KivoMsg::kSomSyntax);
      const Node found = tree_.shortCut(section.name);
      if (tree_.isNull(found)) QvExThrow(KivoMsg::kSomSyntax);
      current.assign(1, found);
    } else {
      std::vector<Node> matches;
      for (const Node& node : current) locateNodes(node, section, first, matches);
      current.swap(matches);
    }
    if (stack_.Count()) stack_.RemoveAt(stack_.Count() - 1);
    return !current.empty();
  }

  // The upward search of a first section is a loop, one level per step.
  void locateNodes(Node node, const KivoSomSection& section, int first, std::vector<Node>& found) {
    for (;;) {
      const Node child = tree_.firstChildNamed(node, section.name);
      if (!tree_.isNull(child)) {
        addMatches(child, section, found);
        return;
      }
      if (!first) return;
      const Node parent = tree_.parent(node);
      if (tree_.isNull(parent)) {
        if (section.kind == KivoSomBracket::kRelative && section.value == 0 &&
            tree_.name(node).CompareCase(section.name) == 0)
          found.push_back(node);
        return;
      }
      stack_.Append(static_cast<int32_t>(tree_.index(node)));
      node = parent;
    }
  }

  void addMatches(const Node& child, const KivoSomSection& section, std::vector<Node>& found) {
    if (section.kind == KivoSomBracket::kAll) {
      tree_.all(child, found);
      return;
    }
    int64_t wanted = section.value;
    if (section.kind == KivoSomBracket::kRelative) wanted += stack_.Count() ? stack_[stack_.Count() - 1] : 1;
    if (wanted <= 0 || wanted > UINT32_MAX) return;
    if (wanted == 1) {
      found.push_back(child);
      return;
    }
    const Node other = tree_.sibling(child, static_cast<uint32_t>(wanted));
    if (!tree_.isNull(other)) found.push_back(other);
  }

  const Tree& tree_;
  qvStorage<int32_t>& stack_;
};
