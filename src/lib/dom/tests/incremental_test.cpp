// Incremental loading while the caller takes the tree apart: every element is answered once,
// in document order, whatever the caller removed and released before.
#include <gtest/gtest.h>


#include "lib/dom/tests/dom_test_support.h"

namespace {

// The names of the elements of a document in document order, with their depths.
std::vector<std::string> ElementOrder(qvDomNode n, unsigned depth = 0) {
  std::vector<std::string> names;
  for (qvDomNode c = n.getFirstChild(); !c.isNull(); c = c.getNextSibling()) {
    if (c.getNodeType() != qvDomNode::ELEMENT_NODE) continue;
    names.push_back(S(c.getNodeName()) + "@" + std::to_string(depth + 1));
    for (const std::string& s : ElementOrder(c, depth + 1)) names.push_back(s);
  }
  return names;
}

std::string Padding(size_t n) { return "<!--" + std::string(n, '.') + "-->"; }

struct IncrementalCase {
  const char* what;
  std::string xml;
};

// How a caller lets go of an element it was given.
enum class Release { kFromParent, kParentOfParent, kKeepLastOnly };

// What a caller of the incremental load does with an element it was given: takes it from
// its parent, takes its parent from the grandparent, or takes it and keeps only the last
// one taken (in kept). An element whose parent is no element is left where it is.
void ReleaseAsTold(qvDomElement& e, Release how, qvDomElement& kept) {
  qvDomNode parent = e.getParentNode();
  if (parent.isNull() || parent.getNodeType() != qvDomNode::ELEMENT_NODE) return;
  if (how == Release::kFromParent) parent.removeChild(e);
  if (how == Release::kParentOfParent && !parent.getParentNode().isNull() &&
      parent.getParentNode().getNodeType() == qvDomNode::ELEMENT_NODE)
    parent.getParentNode().removeChild(parent);
  if (how == Release::kKeepLastOnly) {
    parent.removeChild(e);
    kept = e;
  }
}

TEST(DomLoad, IncrementalCallerRemovesWhatItIsGiven) {
  const IncrementalCase cases[] = {
      {.what = "nested elements found in one step", .xml = "<r><a><b/><c><d/></c></a><e><f/></e></r>"},
      {.what = "an element closed in a later step than it opened",
       .xml = "<r><a><b/>" + Padding(5000) + "<c><d/></c></a><e/>" + Padding(5000) + "<g/></r>"},
      {.what = "elements found after their ancestors were released",
       .xml = "<r><a>" + Padding(4100) + "<b><c/></b>" + Padding(4100) + "<d/></a></r>"},
      {.what = "namespaces, texts, comments and instructions",
       .xml = "<r xmlns='X' xmlns:p='v'><p:a x='1&amp;'>A<?pi d?><b/></p:a><p:a><c/>t</p:a></r>"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const IncrementalCase& c = cases[i];
    const std::vector<std::string> want = ElementOrder(FromText(c.xml));
    for (Release how : {Release::kFromParent, Release::kParentOfParent, Release::kKeepLastOnly}) {
      qvFixedMemoryStreamFile in(c.xml.data(), static_cast<uint32_t>(c.xml.size()));
      qvDomDocument doc = qvDomDocument::createDocument(in);
      std::vector<std::string> got;
      qvDomElement kept;
      unsigned depth = 0;
      for (qvDomElement e = doc.loadToNextElement(&depth); !e.isNull(); e = doc.loadToNextElement(&depth)) {
        got.push_back(S(e.getNodeName()) + "@" + std::to_string(depth));
        ReleaseAsTold(e, how, kept);
      }
      EXPECT_EQ(got, want) << "case " << i << " (" << c.what << ") release " << static_cast<int>(how);
    }
  }
}

// Asked for the elements of one depth, the load answers those of that depth that it would
// answer one by one, whatever the caller removed and released, and lets the others go.
TEST(DomLoad, IncrementalElementsOfOneDepth) {
  const IncrementalCase cases[] = {
      {.what = "nested elements found in one step", .xml = "<r><a><b/><c><d/></c></a><e><f/></e></r>"},
      {.what = "an element closed in a later step than it opened",
       .xml = "<r><a><b/>" + Padding(5000) + "<c><d/></c></a><e/>" + Padding(5000) + "<g/></r>"},
      {.what = "no element of some depths until a later step",
       .xml = "<r>" + Padding(9000) + "<a><b><c/></b></a>" + Padding(9000) + "<d><e/></d></r>"},
      {.what = "records of values", .xml = "<r>\n <i>\n  <v>1</v>\n  <w>2</w>\n </i>\n <i><v>3</v></i>\n</r>"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const IncrementalCase& c = cases[i];
    const std::vector<std::string> all = ElementOrder(FromText(c.xml));
    for (unsigned depth = 1; depth <= 4; ++depth) {
      std::vector<std::string> want;
      for (const std::string& e : all)
        if (e.ends_with("@" + std::to_string(depth))) want.push_back(e);
      for (Release how : {Release::kFromParent, Release::kParentOfParent, Release::kKeepLastOnly}) {
        qvFixedMemoryStreamFile in(c.xml.data(), static_cast<uint32_t>(c.xml.size()));
        qvDomDocument doc = qvDomDocument::createDocument(in);
        std::vector<std::string> got;
        qvDomElement kept;
        for (qvDomElement e = doc.loadToNextElementAt(depth); !e.isNull(); e = doc.loadToNextElementAt(depth)) {
          got.push_back(S(e.getNodeName()) + "@" + std::to_string(depth));
          ReleaseAsTold(e, how, kept);
        }
        EXPECT_EQ(got, want) << "case " << i << " (" << c.what << ") depth " << depth << " release "
                             << static_cast<int>(how);
      }
    }
  }
}

}  // namespace
