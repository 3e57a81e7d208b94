// The creating form of resolve: find the longest prefix of the expression that designates
// a node, then make the rest section by section with the classes the model chooses.
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivonode.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/som_proto_ids.h"
#include "lib/forms/som_syntax.h"

namespace {

// The names of the sections from `from` on, brackets dropped; every one is checked before
// anything is made, so bad syntax leaves the tree as it was.
std::vector<qvString> somSectionNames(const KivoSomText& expression, uint32_t from) {
  std::vector<qvString> names;
  for (KivoSomText section; kivoSomNextSection(expression, from, section);)
    names.push_back(kivoSomParseSection(section, 0).name);
  return names;
}

}  // namespace

KivoNode KivoNodeImpl::resolve(const qvString& expression, KivoResolveAction action) {
  const KivoNodeList all = resolveAll(expression);
  const unsigned count = all.length();
  if (action == kExactlyOne && count != 1) QvExThrow(KivoMsg::kSomAmbiguous);
  if (action != kCreateLast && count > 1) QvExThrow(KivoMsg::kSomAmbiguous);
  if (action != kCreateLast && count == 1) return all.item(1);

  // The longest prefix ending before a "." that designates a node.
  KivoNode current(this);
  const char16_t* text = expression;
  const uint32_t length = expression.Length();
  uint32_t rest = 0;
  for (uint32_t dot = 0; dot < length; ++dot) {
    if (text[dot] != u'.') continue;
    const KivoNode found = resolve(qvString(text, dot));
    if (found.isNull()) break;
    current = found;
    rest = dot + 1;
  }

  const std::vector<qvString> names = somSectionNames({text, length}, rest);
  KivoModelImpl* model = getModelImpl();
  KivoNode last = current;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!model) return KivoNode();
    const qvString& className = model->getDefaultLeafClassName(i + 1 == names.size(), names[i]);
    KivoNode made = model->createNode(className, names[i]);
    if (made.isNull()) return KivoNode();
    KivoNode home = current;
    if (!home.nodeImpl()->isValidElement(made.getClassName())) {
      home = current.getParent();
      if (home.isNull() || !home.nodeImpl()->isValidElement(made.getClassName())) return KivoNode();
    }
    home.getNodes().append(made);
    current = made;
    last = made;
  }
  return last;
}
