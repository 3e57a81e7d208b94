// Nodes and handles: insertion rules, fragments, character data, attributes, names,
// lifetimes and events.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "lib/dom/tests/dom_test_support.h"

namespace {

// The cases share one document and run in table order, so each refused call must leave the tree as
// the next case expects it. Most pass nodes made up front, while some create a node inside the
// call and see it refused at the insertion.
TEST(DomTree, InsertionRulesAndErrors) {
  qvDomDocument doc = qvDomDocument::createDocument();
  qvDomElement root = doc.createElementNS(U(""), U("root"));
  doc.appendChild(root);
  qvDomElement a = doc.createElementNS(U(""), U("a"));
  qvDomAttr attr = doc.createAttributeNS(U(""), U("x"));
  qvDomComment comment = doc.createComment(U("c"));
  qvDomDocument other = qvDomDocument::createDocument();
  struct Case {
    const char* what;
    // The closures capture the handles by reference and do nothing until the loop calls them, so
    // the table itself changes no node.
    std::function<void()> call;
    int id;
  } cases[] = {
      {"second document element", [&] { doc.appendChild(doc.createElementNS(U(""), U("b"))); }, 30211},
      {"text under document", [&] { doc.appendChild(doc.createTextNode(U("t"))); }, 30211},
      {"into itself", [&] { root.appendChild(root); }, 30211},
      {"ancestor into child", [&] { root.appendChild(a), a.appendChild(root); }, 30211},
      {"comment into attribute", [&] { attr.appendChild(comment); }, 30211},
      {"node of another document", [&] { root.appendChild(other.createTextNode(U("t"))); }, 30212},
      {"reference not a child", [&] { root.insertBefore(doc.createTextNode(U("t")), comment); }, 30216},
      {"null reference", [&] { root.insertBefore(doc.createTextNode(U("t")), qvDomNode()); }, 16986},
      {"remove a stranger", [&] { root.removeChild(comment); }, 30216},
      {"value of an element", [&] { root.setNodeValue(U("v")); }, 30215},
      {"prefix without namespace", [&] { doc.createElementNS(U(""), U("p:e")); }, 30411},
      {"not a name", [&] { doc.createElementNS(U(""), U("1e")); }, 30411},
      {"attribute not a name", [&] { doc.createAttributeNS(U(""), U("a b")); }, 30411},
  };
  // The whole list of raised ids is compared, so a second message, or none, fails the case as much
  // as a wrong id does.
  for (auto& c : cases) EXPECT_EQ(DomRaised(c.call), std::vector<int>{c.id}) << c.what;
  // After removing the document element another one can go in.
  doc.removeChild(root);
  // The case "ancestor into child" put a under root before its second step was refused, and taking
  // root out of the document does not detach a from root. The parent is therefore not null and a
  // new element z is appended.
  doc.appendChild(a.getParentNode().isNull() ? a : doc.createElementNS(U(""), U("z")));
  EXPECT_FALSE(doc.getDocumentElement().isNull());
}

// Covers the two ways an insertion takes nodes from where they were: a node that already has a
// parent is moved, and a fragment hands over its children and stays behind empty.
TEST(DomTree, AppendMovesAndFragmentsEmpty) {
  qvDomDocument doc = qvDomDocument::createDocument();
  qvDomElement p1 = doc.createElementNS(U(""), U("p1")), p2 = doc.createElementNS(U(""), U("p2"));
  qvDomElement c = doc.createElementNS(U(""), U("c"));
  p1.appendChild(c);
  // No removeChild comes first: the append itself has to unlink c from p1, or c would be in two
  // child lists.
  p2.appendChild(c);
  EXPECT_FALSE(p1.hasChildNodes());
  EXPECT_EQ(c.getParentNode(), p2);
  qvDomDocumentFragment frag = doc.createDocumentFragment();
  frag.appendChild(doc.createTextNode(U("1")));
  frag.appendChild(doc.createElementNS(U(""), U("two")));
  frag.appendChild(doc.createComment(U("3")));
  // The fragment's children go in before c in their own order, so p2 holds the text, two, the
  // comment and then c at index 3.
  p2.insertBefore(frag, c);
  EXPECT_FALSE(frag.hasChildNodes());
  qvDomNodeList kids = p2.getChildNodes();
  ASSERT_EQ(kids.getLength(), 4u);
  EXPECT_EQ(S(kids.item(1).getNodeName()), "two");
  EXPECT_EQ(kids.item(3), c);
  // A fragment with a comment cannot go into an attribute: nothing moves.
  qvDomDocumentFragment bad = doc.createDocumentFragment();
  // The text comes first on purpose of the check: an insertion that tested each child just before
  // moving it would already have taken this one when it reached the comment. The length of 2 below
  // shows that the fragment is tested as a whole beforehand.
  bad.appendChild(doc.createTextNode(U("ok")));
  bad.appendChild(doc.createComment(U("no")));
  qvDomAttr attr = doc.createAttributeNS(U(""), U("a"));
  EXPECT_EQ(DomRaised([&] { attr.appendChild(bad); }), std::vector<int>{30211});
  EXPECT_EQ(bad.getChildNodes().getLength(), 2u);
}

// The children read by index (item, getLength) against the sibling links, after each change.
void ExpectIndexMatchesSiblings(const qvDomNode& parent, const char* where) {
  // The sibling walk is finished before the first read by index, so the expected order does not
  // depend on the index under test.
  std::vector<qvDomNode> walked;
  for (qvDomNode c = parent.getFirstChild(); !c.isNull(); c = c.getNextSibling()) walked.push_back(c);
  qvDomNodeList kids = parent.getChildNodes();
  // A failed ASSERT returns from this helper and not from the calling test, but it keeps the loops
  // below from running past the shorter list.
  ASSERT_EQ(kids.getLength(), walked.size()) << where;
  for (unsigned i = 0; i < walked.size(); ++i) EXPECT_EQ(kids.item(i), walked[i]) << where << " forward " << i;
  // The condition tests i before lowering it: with 3 children the body sees 2, 1 and 0, and with
  // none it does not run, so the unsigned i never wraps inside the body. Going backward asks for
  // positions that lie before the one read last.
  for (unsigned i = static_cast<unsigned>(walked.size()); i-- > 0;)
    EXPECT_EQ(kids.item(i), walked[i]) << where << " backward " << i;
  // One past the end gives a null handle and raises nothing; for an empty parent this is index 0.
  EXPECT_TRUE(kids.item(static_cast<unsigned>(walked.size())).isNull()) << where;
}

// Each kind of change is followed by a full comparison, so that the next change starts from a list
// that has just been read by index. A position or length remembered from before the change would
// then show up as a mismatch.
TEST(DomTree, ChildListByIndexFollowsChanges) {
  // Short lists are read from the first child, longer ones through the document's index.
  const unsigned counts[] = {0, 1, 8, 9, 40};
  for (unsigned n : counts) {
    SCOPED_TRACE(n);
    qvDomDocument doc = qvDomDocument::createDocument();
    qvDomElement parent = doc.createElementNS(U(""), U("p")), other = doc.createElementNS(U(""), U("o"));
    for (unsigned i = 0; i < n; ++i) parent.appendChild(doc.createElementNS(U(""), U("c")));
    ExpectIndexMatchesSiblings(parent, "built");
    // With n equal to 0 there is no first child, and a null reference node is refused with 16986,
    // so the text is appended instead.
    if (n) parent.insertBefore(doc.createTextNode(U("t")), parent.getFirstChild());
    else parent.appendChild(doc.createTextNode(U("t")));
    ExpectIndexMatchesSiblings(parent, "inserted first");
    // The inserted text makes n + 1 children, with indexes 0 to n. The index taken is 0 for n = 0,
    // 1 for n = 1, 5 for n = 9 and 20 for n = 40, so it is in range for each count.
    qvDomNode middle = parent.getChildNodes().item((n + 1) / 2);
    // A single append changes two lists, that of the old parent and that of the new one, so both
    // are compared below. For n = 0 it leaves parent empty.
    other.appendChild(middle);
    ExpectIndexMatchesSiblings(parent, "moved out");
    ExpectIndexMatchesSiblings(other, "moved in");
    parent.appendChild(doc.createComment(U("end")));
    ExpectIndexMatchesSiblings(parent, "appended");
    while (parent.hasChildNodes()) parent.removeChild(parent.getLastChild());
    ExpectIndexMatchesSiblings(parent, "emptied");
  }
}

// The document keeps the index it found last; it goes with its node, so that a node made
// later (in the freed one's place, as a small block is reused) reads its own children.
TEST(DomTree, ChildIndexGoesWithItsNode) {
  // One document serves all rounds, because the remembered index belongs to the document; a new
  // document in each round would start without one.
  qvDomDocument doc = qvDomDocument::createDocument();
  qvDomElement keep = doc.createElementNS(U(""), U("k"));
  for (unsigned i = 0; i < 12; ++i) keep.appendChild(doc.createElementNS(U(""), U("c")));
  for (unsigned round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    qvDomElement gone = doc.createElementNS(U(""), U("g"));
    // The lists have 10, 15, 20 and 25 children, none of them the 12 of keep, so an index left
    // over from an earlier round or from the other parent gives a wrong length as well as wrong
    // nodes.
    for (unsigned i = 0; i < 10 + round * 5; ++i) gone.appendChild(doc.createTextNode(U("t")));
    ExpectIndexMatchesSiblings(gone, "made");
    // Reading keep here makes the document turn from one parent to the other and back, which must
    // not mix up their children.
    ExpectIndexMatchesSiblings(keep, "another read between");
    ExpectIndexMatchesSiblings(gone, "read again");
    // The element was never put into the tree, so this handle is what keeps it alive, and
    // assigning a null handle destroys it before the next round creates its successor.
    gone = qvDomElement();  // detached and let go: it goes, and its index with it
  }
  ExpectIndexMatchesSiblings(keep, "kept");
}

// All kinds are read through the base handle, so name and value must be chosen by the kind of the
// node and not by the type of the handle. Kinds without a value give an empty string and no error.
TEST(DomTree, NamesAndValuesOfEveryKind) {
  qvDomDocument doc = qvDomDocument::createDocument();
  // The handle is stored by value, which keeps nodes alive that have no parent and no other
  // handle.
  struct Case {
    qvDomNode node;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {doc, "#document", ""},
      {doc.createDocumentFragment(), "#document-fragment", ""},
      {doc.createElementNS(U("urn:x"), U("x:e")), "x:e", ""},
      {doc.createTextNode(U("words")), "#text", "words"},
      {doc.createCDATASection(U("<raw>")), "#cdata-section", "<raw>"},
      {doc.createComment(U("note")), "#comment", "note"},
      {doc.createProcessingInstruction(U("target"), U("some data")), "target", "some data"},
  };
  for (unsigned i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(S(cases[i].node.getNodeName()), cases[i].name) << i;
    EXPECT_EQ(S(cases[i].node.getNodeValue()), cases[i].value) << i;
    if (i == 0) continue;  // a document is not cloned through a node
    // The clone is compared with the same expected texts as its source, once for the name and once
    // for the value, each time from a fresh clone.
    EXPECT_EQ(S(cases[i].node.cloneNode(1).getNodeName()), cases[i].name) << i;
    EXPECT_EQ(S(cases[i].node.cloneNode(1).getNodeValue()), cases[i].value) << i;
  }
  // For a processing instruction the node value is its data: setting it must leave the target,
  // which is also the node name, as it was.
  qvDomProcessingInstruction pi(doc.createProcessingInstruction(U("t"), U("before")));
  pi.setNodeValue(U("after"));
  EXPECT_EQ(S(pi.getTarget()), "t");
  EXPECT_EQ(S(pi.getData()), "after");
  qvDomText text(doc.createTextNode(U("a")));
  text.setNodeValue(U("b"));
  EXPECT_EQ(S(text.getNodeName()), "#text");
  EXPECT_EQ(S(text.getData()), "b");
}

// Offsets count from 0. The steps build on one another, so the text at each point is the result of
// the calls before it.
TEST(DomTree, CharacterDataOffsets) {
  qvDomDocument doc = qvDomDocument::createDocument();
  qvDomText t = doc.createTextNode(U("abc"));
  // An offset equal to the length is accepted for an insertion and appends.
  t.insertData(3, U("d"));
  EXPECT_EQ(S(t.getData()), "abcd");
  // Here the text is "abcd", so 4 is its length: what insertData accepts as an offset is out of
  // range for deleteData.
  EXPECT_EQ(DomRaised([&] { t.deleteData(4, 1); }), std::vector<int>{30209});
  // The offset is checked even when no characters are asked for.
  EXPECT_EQ(DomRaised([&] { t.substringData(4, 0); }), std::vector<int>{30209});
  // Deleting no characters raises nothing whatever the offset, unlike substringData above.
  EXPECT_EQ(DomRaised([&] { t.deleteData(999, 0); }), std::vector<int>{});
  // A count that runs past the end is cut to what is left, here three characters from offset 1.
  EXPECT_EQ(S(t.substringData(1, 99)), "bcd");
  // Takes out the two characters "bc" at offset 1 and puts "XY" in their place, which leaves "a"
  // and "d" around them.
  t.replaceData(1, 2, U("XY"));
  EXPECT_EQ(S(t.getData()), "aXYd");
  // The original node keeps the characters before offset 2 and the new node gets the rest. As t
  // has no parent, the new node has none either.
  qvDomText rest = t.splitText(2);
  EXPECT_EQ(S(t.getData()), "aX");
  EXPECT_EQ(S(rest.getData()), "Yd");
  EXPECT_TRUE(rest.getParentNode().isNull());
  EXPECT_TRUE(doc.createTextNode(U(" \t\r\n")).isXMLSpace());
  EXPECT_FALSE(rest.isXMLSpace());
}

TEST(DomTree, AttributesValuesAndNames) {
  qvDomDocument doc = qvDomDocument::createDocument();
  qvDomElement e = doc.createElementNS(U("urn:a"), U("p:e"));
  EXPECT_EQ(S(e.getPrefix()), "p");
  EXPECT_EQ(S(e.getLocalName()), "e");
  EXPECT_EQ(S(e.getNameSpaceURI()), "urn:a");
  e.setAttributeNS(U(""), U("k"), U("v1"));
  // Setting the same name again replaces the value: the count stays at 1 and the later value is
  // read back.
  e.setAttributeNS(U(""), U("k"), U("v2"));
  EXPECT_EQ(e.getAttributes().getLength(), 1u);
  EXPECT_EQ(S(e.getAttributeNS(U(""), U("k"))), "v2");
  qvDomAttr a = e.getAttributeNodeNS(U(""), U("k"));
  // An attribute is not a child of its element, so its parent is null although it is attached.
  EXPECT_TRUE(a.getParentNode().isNull());
  // The value is held in child nodes, and an empty value leaves no child behind, not an empty
  // text.
  a.setValue(U(""));
  EXPECT_FALSE(a.hasChildNodes());
  EXPECT_EQ(S(a.getValue()), "");
  // A cloned attribute does not count as specified.
  qvDomAttr shallow(qvObjWrap(a.cloneNode(0)));
  EXPECT_EQ(shallow.getSpecified(), 0);
  e.setAttributeNS(U(""), U("k"), U("v3"));
  // A shallow clone leaves out child nodes but still takes the attributes with their values.
  qvDomElement clone(qvObjWrap(e.cloneNode(0)));
  EXPECT_EQ(S(clone.getAttributeNS(U(""), U("k"))), "v3");
  EXPECT_EQ(DomRaised([&] { e.getAttributes().removeNamedItemNS(U(""), U("absent")); }), std::vector<int>{30216});
  qvDomComment c = doc.createComment(U("x"));
  // Renaming a comment is accepted without an error and has no effect, as its node name is fixed.
  c.setNodeName(U("p:y"));
  EXPECT_EQ(S(c.getNodeName()), "#comment");
  qvDomElement plain = doc.createElementNS(U(""), U("plain"));
  // A prefix without a namespace is reported as in createElementNS, yet the name has been set by
  // then, as the next check shows. A caller that catches the error finds the element already
  // renamed.
  EXPECT_EQ(DomRaised([&] { plain.setNodeName(U("q:plain")); }), std::vector<int>{30411});
  EXPECT_EQ(S(plain.getNodeName()), "q:plain");
}

TEST(DomTree, NormalizeAndElementLists) {
  qvDomDocument doc = qvDomDocument::createDocument();
  qvDomElement r = doc.createElementNS(U(""), U("r"));
  doc.appendChild(r);
  for (const char* t : {"a", "b", "c"}) r.appendChild(doc.createTextNode(U(t)));
  // A CDATA section next to a text is not joined with it, so normalize turns three texts, the
  // section and two elements into four children.
  r.appendChild(doc.createCDATASection(U("d")));
  qvDomElement x = doc.createElementNS(U(""), U("x"));
  r.appendChild(x);
  // The list is fixed when it is made: the x added next does not appear in it, while a new query
  // finds both.
  qvDomNodeList before = doc.getElementsByTagNameNS(U("*"), U("x"));
  r.appendChild(doc.createElementNS(U(""), U("x")));
  r.normalize();
  EXPECT_EQ(r.getChildNodes().getLength(), 4u);
  EXPECT_EQ(S(r.getFirstChild().getNodeValue()), "abc");
  EXPECT_EQ(before.getLength(), 1u);
  EXPECT_EQ(doc.getElementsByTagNameNS(U(""), U("x")).getLength(), 2u);
}

TEST(DomTree, IdMap) {
  qvDomDocument doc = FromText("<r><a id='one'/><b id='Two'/></r>");
  // The attribute is declared an id after the document was loaded, so elements that already carry
  // it must be found too. Declaring it a second time has to be harmless.
  doc.addId(U(""), U("id"));
  doc.addId(U(""), U("id"));
  // Ids are matched without regard to case: the document has "Two" and the lookup asks for "two".
  EXPECT_EQ(S(doc.getElementById(U("two")).getNodeName()), "b");
  EXPECT_TRUE(doc.getElementById(U("three")).isNull());
  qvDomElement c = doc.createElementNS(U(""), U("c"));
  // "ONE" clashes with the loaded "one" for the same reason, so the attribute is refused as a
  // duplicate id.
  EXPECT_EQ(DomRaised([&] { c.setAttributeNS(U(""), U("id"), U("ONE")); }), std::vector<int>{30219});
  c.setAttributeNS(U(""), U("id"), U("three"));
  // The element is found although it was never inserted into the tree.
  EXPECT_EQ(doc.getElementById(U("three")), c);
  c = qvDomElement();  // destroyed: its entry goes
  EXPECT_TRUE(doc.getElementById(U("three")).isNull());
}

// A handle keeps its own node alive, and any node handle keeps the document alive. A node without
// a handle lasts only as long as the tree it is in.
TEST(DomTree, LifetimesFollowHandles) {
  qvDomElement kept;
  qvDomText survivor;
  {
    qvDomDocument doc = FromText("<r><a><b>t</b></a></r>");
    kept = doc.getDocumentElement();
  }
  // The element keeps its document alive.
  EXPECT_EQ(S(kept.getOwnerDocument().getDocumentElement().getNodeName()), "r");
  // The general node handle is rewrapped as an element handle, which checks the kind of the node.
  qvDomElement a(qvObjWrap(kept.getFirstChild()));
  survivor = qvDomText(qvObjWrap(a.getFirstChild().getFirstChild()));
  // Removal alone destroys nothing, as the handle a still holds the subtree; letting go of a in
  // the next step does. The b inside goes with it, and the text is spared because survivor holds
  // it.
  kept.removeChild(a);
  a = qvDomElement();
  // The removed subtree went, but the text a handle held lives on, detached.
  EXPECT_FALSE(kept.hasChildNodes());
  EXPECT_EQ(S(survivor.getData()), "t");
  EXPECT_TRUE(survivor.getParentNode().isNull());
}

// Children a handle holds stay when the subtree they were in goes, each alone: no parent,
// no siblings, their own children kept; the rest of the subtree goes around them.
TEST(DomTree, HeldChildrenStandAloneWhenTheirParentGoes) {
  // The numbers are positions under a, 0 for b up to 3 for e. The sets cover the first, a middle
  // and the last child, two at the ends, two neighbours and all four, since each arrangement
  // leaves different links to be cut.
  struct Case {
    std::vector<int> held;  // which of b c d e a handle holds
  } const cases[] = {
      {.held = {0}}, {.held = {1}}, {.held = {3}}, {.held = {0, 3}}, {.held = {1, 2}}, {.held = {0, 1, 2, 3}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvDomDocument doc = FromText("<r><a><b>1</b><c>2</c><d>3</d><e>4</e></a></r>");
    qvDomElement r = doc.getDocumentElement();
    qvDomNode a = r.getFirstChild();
    std::vector<qvDomNode> held;
    for (int h : cases[i].held) held.push_back(a.getChildNodes().item(static_cast<unsigned>(h)));
    r.removeChild(a);
    // Drops the last handle on a. The handles in held were taken before this, so their nodes must
    // outlast the parent.
    a = qvDomNode();
    EXPECT_FALSE(r.hasChildNodes()) << "case " << i;
    for (size_t k = 0; k < held.size(); ++k) {
      const qvDomNode& n = held[k];
      EXPECT_TRUE(n.getParentNode().isNull()) << "case " << i << " held " << k;
      EXPECT_TRUE(n.getPreviousSibling().isNull()) << "case " << i << " held " << k;
      EXPECT_TRUE(n.getNextSibling().isNull()) << "case " << i << " held " << k;
      // Each element contains its position plus one as text: position 3 is e and holds "4". This
      // shows that the held node kept its own child.
      EXPECT_EQ(S(n.getFirstChild().getNodeValue()), std::to_string(cases[i].held[k] + 1)) << "case " << i << " held " << k;
    }
  }
}

TEST(DomTree, HandleTypeChecks) {
  qvDomDocument doc = qvDomDocument::createDocument();
  qvDomText t = doc.createTextNode(U("x"));
  // Wrapping a text as an element raises 16985 when the handle is built, before it can be used as
  // one.
  EXPECT_EQ(DomRaised([&] { qvDomElement e{qvObjWrap(t)}; }), std::vector<int>{16985});
  // An empty wrapper is no kind error: it makes a null handle, and the error 16986 comes when a
  // method is called on such a handle.
  EXPECT_TRUE(qvDomElement(qvObjWrap()).isNull());
  // A text is accepted by a comment handle, so the check of the kind is not an exact match for
  // this pair.
  EXPECT_FALSE(qvDomComment(qvObjWrap(t)).isNull());
  EXPECT_EQ(DomRaised([&] { qvDomNode().getNodeName(); }), std::vector<int>{16986});
  EXPECT_TRUE(qvDomImplementation::hasFeature(U("XML"), U("1.0")));
  EXPECT_FALSE(qvDomImplementation::hasFeature(U("XML"), U("2.0")));
  // The feature name is compared with regard to case, and the version must fit as well.
  EXPECT_FALSE(qvDomImplementation::hasFeature(U("Xml"), U("1.0")));
}

// A peer that records the events of the node it is bound to.
class Recorder : public qvPeerImpl {
 public:
  // Type and name in order of arrival, so that a test can compare the whole sequence with one
  // vector.
  std::vector<std::pair<int, std::string>> events;
  void updateFromPeer(qvObjWrap, qvPeer::eEventType type, const qvString& name, qvObjWrap) override {
    events.emplace_back(type, S(name));
  }
};

// Each expected event is tied to one call, and the calls that change nothing or are refused must
// add none to the list.
TEST(DomTree, EventsRaisedAndNotRaised) {
  qvDomDocument doc = qvDomDocument::createDocument();
  qvDomElement e = doc.createElementNS(U(""), U("e"));
  qvObjWrap recorderHold(new Recorder());
  // A plain pointer for reading the events; recorderHold owns the object and has to outlive its
  // use.
  auto* rec = static_cast<Recorder*>(recorderHold.getObjPtr());
  e.addPeer(qvPeer(recorderHold));
  qvDomText t = doc.createTextNode(U("x"));
  e.appendChild(t);
  e.setAttributeNS(U(""), U("k"), U("v"));
  qvDomAttr a = e.getAttributeNodeNS(U(""), U("k"));
  a.setNodeValue(U("v"));  // unchanged: no event
  a.setNodeValue(U("w"));
  EXPECT_EQ(DomRaised([&] { e.appendChild(e); }), std::vector<int>{30211});
  e.removeChild(t);
  e.normalize();
  // In order: t appended (2), k set (1), k changed to w (1), t removed (3) and normalize (0,
  // without a name). Setting v again and appending e to itself leave no entry.
  std::vector<std::pair<int, std::string>> want{{2, "#text"}, {1, "k"}, {1, "k"}, {3, "#text"}, {0, ""}};
  EXPECT_EQ(rec->events, want);
  EXPECT_EQ(e.getPeer(), qvPeer(recorderHold));
}

TEST(DomTree, SavingTellsEveryNodeFirst) {
  qvDomDocument doc = FromText("<r><a/></r>");
  qvObjWrap hold(new Recorder());
  auto* rec = static_cast<Recorder*>(hold.getObjPtr());
  qvDomNode a = doc.getDocumentElement().getFirstChild();
  // The peer sits on an inner element and not on the one the save starts from, so the event must
  // reach it by way of the tree. It arrives once, as type 6 with no name.
  a.addPeer(qvPeer(hold));
  Saved(doc, qvDomNode(), qvDomDocument::kRaw);
  EXPECT_EQ(rec->events, (std::vector<std::pair<int, std::string>>{{6, ""}}));
}

// Saving one node tells that node and its descendants, and nothing after it: the node's
// following sibling, its parent's sibling and the parent are not written.
TEST(DomTree, SavingANodeTellsOnlyWhatIsWritten) {
  qvDomDocument doc = FromText("<r><p><a><b/></a><c/></p><d/></r>");
  qvDomNode p = doc.getDocumentElement().getFirstChild();
  qvDomNode a = p.getFirstChild();
  // In document order r, p, a, b, c, d; the vectors of counts below follow the same order.
  const qvDomNode nodes[] = {doc.getDocumentElement(), p, a, a.getFirstChild(), a.getNextSibling(), p.getNextSibling()};
  std::vector<qvObjWrap> holds;
  for (const qvDomNode& n : nodes) {
    holds.emplace_back(new Recorder());
    // The array elements are const, so the peer is added through a copy of the handle. It is bound
    // to the node, and so it remains after the copy is gone.
    qvDomNode(n).addPeer(qvPeer(holds.back()));
  }
  const std::string saved = Saved(doc, a, qvDomDocument::kRaw);
  // The text starts with an XML declaration, which is cut off after its closing mark before
  // comparing.
  EXPECT_EQ(saved.substr(saved.find("?>") + 2), "<a><b/></a>");
  std::vector<size_t> told;
  for (const qvObjWrap& h : holds) told.push_back(static_cast<Recorder*>(h.getObjPtr())->events.size());
  EXPECT_EQ(told, (std::vector<size_t>{0, 0, 1, 1, 0, 0}));
  // A leaf with a following sibling.
  Saved(doc, a.getNextSibling(), qvDomDocument::kRaw);
  // The recorders are not reset between the saves, so the counts are totals: c rises from 0 to 1,
  // while a and b stay at the 1 they had from the first save.
  told.clear();
  for (const qvObjWrap& h : holds) told.push_back(static_cast<Recorder*>(h.getObjPtr())->events.size());
  EXPECT_EQ(told, (std::vector<size_t>{0, 0, 1, 1, 1, 0}));
}

// An import makes a copy that belongs to dst and leaves the source in its own document. The last
// argument decides whether children are copied too.
TEST(DomTree, ImportNode) {
  qvDomDocument src = FromText("<r a='1'><c>t</c></r>");
  qvDomDocument dst = qvDomDocument::createDocument();
  // Without children the element still brings its attributes and their values.
  qvDomElement shallow(qvObjWrap(dst.importNode(src.getDocumentElement(), 0)));
  EXPECT_EQ(S(shallow.getAttributeNS(U(""), U("a"))), "1");
  EXPECT_FALSE(shallow.hasChildNodes());
  qvDomElement deep(qvObjWrap(dst.importNode(src.getDocumentElement(), 1)));
  EXPECT_EQ(S(deep.getFirstChild().getFirstChild().getNodeValue()), "t");
  EXPECT_EQ(deep.getOwnerDocument(), dst);
  // An attribute imported by itself without children arrives empty, since its value is held in its
  // children.
  qvDomAttr a(qvObjWrap(dst.importNode(src.getDocumentElement().getAttributeNodeNS(U(""), U("a")), 0)));
  EXPECT_EQ(S(a.getValue()), "");
  EXPECT_EQ(DomRaised([&] { dst.importNode(src, 1); }), std::vector<int>{30211});
}

// An empty string counts as blank, as the loop finds nothing against it.
int IsBlankForTest(const qvString& t) {
  for (uint32_t i = 0; i < t.Length(); ++i)
    if (t[i] != u' ' && t[i] != u'\t' && t[i] != u'\n' && t[i] != u'\r') return 0;
  return 1;
}

// The same removal through handles, child by child: what the one-walk removal must match.
unsigned RemoveBlankByHandles(qvDomNode& node) {
  int hasElement = 0;
  std::vector<qvDomNode> blank;
  for (qvDomNode c = node.getFirstChild(); !c.isNull(); c = c.getNextSibling()) {
    const auto t = c.getNodeType();
    if (t == qvDomNode::ELEMENT_NODE) hasElement = 1;
    if (t != qvDomNode::TEXT_NODE && t != qvDomNode::CDATA_SECTION_NODE) continue;
    // One text that is not blank rules out the whole removal. Nothing has been removed at this
    // point, so returning here leaves the children untouched.
    if (!IsBlankForTest(c.getNodeValue())) return 0;
    // Collected now and removed after the walk: a removed node has no next sibling, so removing it
    // here would end the loop early.
    blank.push_back(c);
  }
  // A parent with nothing but blank text keeps it, because there the blank may be its content.
  if (!hasElement) return 0;
  for (qvDomNode& c : blank) node.removeChild(c);
  return static_cast<unsigned>(blank.size());
}

// The counts cover direct children alone: in the case with i inside a, the blanks around i stay
// and just the one between a and b goes. Blank CDATA sections are counted like texts, while
// comments and processing instructions are neither removed nor a reason to keep the blanks.
TEST(DomTree, BlankBetweenElementsGoesAsThroughHandles) {
  struct Case {
    const char* xml;
    unsigned removed;
  } cases[] = {
      {.xml = "<r>\n  <a>1</a>\n  <b/>\n</r>", .removed = 3},
      {.xml = "<r><a/><b/></r>", .removed = 0},
      {.xml = "<r> <a/> x <b/></r>", .removed = 0},
      {.xml = "<r>  \t </r>", .removed = 0},
      {.xml = "<r> <![CDATA[ ]]><a/><!--c--> <?p d?>\r\n</r>", .removed = 4},
      {.xml = "<r> <![CDATA[y]]><a/> </r>", .removed = 0},
      {.xml = "<r><a> <i/> </a> <b/></r>", .removed = 1},
      // The parser gives equal blanks one text: a text after them that is not blank, or
      // a blank of another length, is still looked at.
      {.xml = "<r>\n  <a/>\n  <b/>\n  <c/>\n  x</r>", .removed = 0},
      {.xml = "<r>\n  <a/>\n  <b/>\n    <c/>\n  <d/>\n</r>", .removed = 5},
      {.xml = "<r>x<a/>x<b/>x</r>", .removed = 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Each case runs without and with a recorder on the parent, as the removal must give the same
    // tree either way and the same events when someone listens.
    for (int withPeer = 0; withPeer < 2; ++withPeer) {
      // Two separate loads of the same text, since both removals change the tree they work on.
      qvDomDocument fast = FromText(c.xml), general = FromText(c.xml);
      qvDomNode fastRoot = fast.getDocumentElement(), generalRoot = general.getDocumentElement();
      qvObjWrap fastHold(new Recorder()), generalHold(new Recorder());
      if (withPeer) {
        fastRoot.addPeer(qvPeer(fastHold));
        generalRoot.addPeer(qvPeer(generalHold));
      }
      EXPECT_EQ(fastRoot.removeBlankBetweenElements(IsBlankForTest), c.removed) << "case " << i;
      EXPECT_EQ(RemoveBlankByHandles(generalRoot), c.removed) << "case " << i;
      EXPECT_EQ(Saved(fast, qvDomNode(), qvDomDocument::kRaw), Saved(general, qvDomNode(), qvDomDocument::kRaw))
          << "case " << i << " peer " << withPeer;
      // Without peers both lists are empty and equal; with them, kind, name and order of the
      // events must agree.
      EXPECT_EQ(static_cast<Recorder*>(fastHold.getObjPtr())->events,
                static_cast<Recorder*>(generalHold.getObjPtr())->events)
          << "case " << i << " peer " << withPeer;
    }
  }
}

// A blank text held elsewhere stays, out of the tree; a read-only parent keeps all of them.
TEST(DomTree, BlankBetweenElementsHeldOrReadOnly) {
  qvDomDocument doc = FromText("<r> <a/> </r>");
  qvDomNode root = doc.getDocumentElement();
  qvDomNode held = root.getFirstChild();
  // The blank that a handle holds counts as removed too: the result is the number taken out of the
  // tree, not the number destroyed.
  EXPECT_EQ(root.removeBlankBetweenElements(IsBlankForTest), 2u);
  EXPECT_TRUE(held.getParentNode().isNull());
  EXPECT_EQ(S(held.getNodeValue()), " ");
  // One child is left, the element a, which is first and last at once.
  EXPECT_EQ(root.getFirstChild(), root.getLastChild());

  qvDomDocument other = FromText("<r> <a/> </r>");
  qvDomNode locked = other.getDocumentElement();
  locked.getImpl()->setReadOnly(1, 0);
  // Both ways raise the same error, and the last check shows that the first blank is still in
  // place after both attempts.
  EXPECT_EQ(DomRaised([&] { locked.removeBlankBetweenElements(IsBlankForTest); }), std::vector<int>{30215});
  EXPECT_EQ(DomRaised([&] { RemoveBlankByHandles(locked); }), std::vector<int>{30215});
  EXPECT_EQ(S(locked.getFirstChild().getNodeValue()), " ");
}

// The children of the kinds asked for, in order, stepping through handles one by one and
// through the kind-finding steps: the two must agree.
TEST(DomTree, ChildrenOfKindAsAWalkFindsThem) {
  using N = qvDomNode;
  // Each kind has a bit of its own, so kinds are combined with | and tested with a single &.
  const unsigned texts = N::KindBit(N::TEXT_NODE) | N::KindBit(N::CDATA_SECTION_NODE);
  const unsigned elements = N::KindBit(N::ELEMENT_NODE);
  struct Case {
    const char* xml;
    unsigned kinds;
    std::vector<std::string> want;  // node names
  } cases[] = {
      {.xml = "<r><a/> <b/><!--c--></r>", .kinds = texts, .want = {"#text"}},
      {.xml = "<r><a/> <b/><!--c--></r>", .kinds = elements, .want = {"a", "b"}},
      {.xml = "<r><a/><![CDATA[x]]><?p d?>y<b/></r>", .kinds = texts, .want = {"#cdata-section", "#text"}},
      {.xml = "<r><a/><b/></r>", .kinds = texts, .want = {}},
      {.xml = "<r/>", .kinds = texts | elements, .want = {}},
      {.xml = "<r>t<!--c--><a/></r>", .kinds = N::KindBit(N::COMMENT_NODE) | elements, .want = {"#comment", "a"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    qvDomDocument doc = FromText(c.xml);
    qvDomNode root = doc.getDocumentElement();
    std::vector<std::string> walked, found;
    for (qvDomNode n = root.getFirstChild(); !n.isNull(); n = n.getNextSibling())
      if (c.kinds & N::KindBit(n.getNodeType())) walked.push_back(S(n.getNodeName()));
    // The same mask has to be passed at each step, as the handle keeps no memory of the kinds
    // asked for.
    for (qvDomNode n = root.firstChildOfKind(c.kinds); !n.isNull(); n = n.nextSiblingOfKind(c.kinds))
      found.push_back(S(n.getNodeName()));
    // Both results are held against the written list and not just against each other, so an error
    // they shared would still be seen.
    EXPECT_EQ(walked, c.want) << "case " << i;
    EXPECT_EQ(found, c.want) << "case " << i;
  }
}

// normalize joins texts side by side at every depth below the element, also below
// elements that have one child only, and however the elements on the way were made.
TEST(DomTree, NormalizeReachesEveryDepth) {
  struct Case {
    // One letter for each element: "xyz" makes x in r, y in x and z in y.
    const char* path;   // the chain of element names from the root's child down
    int textsBelow;     // texts appended to the last element of the chain
    int textsBeside;    // texts appended beside the chain's first element
  } const cases[] = {
      {.path = "x", .textsBelow = 2, .textsBeside = 0},
      {.path = "xy", .textsBelow = 2, .textsBeside = 0},
      {.path = "xyz", .textsBelow = 3, .textsBeside = 1},
      {.path = "x", .textsBelow = 1, .textsBeside = 2},
      {.path = "xy", .textsBelow = 0, .textsBeside = 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    qvDomDocument doc = qvDomDocument::createDocument();
    qvDomElement r = doc.createElementNS(U(""), U("r"));
    doc.appendChild(r);
    qvDomElement at = r;
    for (const char* p = c.path; *p; ++p) {
      // Makes a terminated string of one letter, as U is given a C string.
      const char name[2] = {*p, 0};
      qvDomElement next = doc.createElementNS(U(""), U(name));
      at.appendChild(next);
      at = next;
    }
    for (int t = 0; t < c.textsBelow; ++t) at.appendChild(doc.createTextNode(U("b")));
    for (int t = 0; t < c.textsBeside; ++t) r.appendChild(doc.createTextNode(U("s")));
    r.normalize();
    // Any number of texts side by side becomes one, and an element that had none stays empty.
    EXPECT_EQ(at.getChildNodes().getLength(), c.textsBelow ? 1u : 0u) << "case " << i;
    if (c.textsBelow) {
      EXPECT_EQ(S(at.getFirstChild().getNodeValue()), std::string(static_cast<size_t>(c.textsBelow), 'b')) << "case " << i;
    }
    // The chain's first element is one child of r, and the texts beside it join into a second.
    EXPECT_EQ(r.getChildNodes().getLength(), c.textsBeside ? 2u : 1u) << "case " << i;
    if (c.textsBeside) {
      EXPECT_EQ(S(r.getLastChild().getNodeValue()), std::string(static_cast<size_t>(c.textsBeside), 's')) << "case " << i;
    }
  }
}

// A tree once normalized, or loaded (the parser joins as it goes), joins again whatever
// is changed below it afterwards, at any depth: texts added, an element between two texts
// taken out, a text split, a node moved in from elsewhere.
TEST(DomTree, NormalizeJoinsWhatChangedAfterTheLastTime) {
  struct Case {
    const char* what;
    // Gets the document, for making new nodes, and the element b two levels below the root, where
    // the change is made.
    std::function<void(qvDomDocument&, qvDomElement& deep)> change;
    const char* want;  // the deep element's children after the root's normalize: [text], | for an element
  } const cases[] = {
      {"texts added", [](qvDomDocument& d, qvDomElement& e) {
         // The new texts follow the y that is already last, so three neighbours become "y12".
         e.appendChild(d.createTextNode(U("1")));
         e.appendChild(d.createTextNode(U("2")));
       }, "[x]|[y12]"},
      {"element between texts taken out", [](qvDomDocument&, qvDomElement& e) { e.removeChild(e.getFirstChild().getNextSibling()); },
       "[xy]"},
      {"text split", [](qvDomDocument&, qvDomElement& e) { qvDomText(static_cast<const qvObjWrap&>(e.getFirstChild())).splitText(0); },
       "[x]|[y]"},
      {"text moved in", [](qvDomDocument& d, qvDomElement& e) {
         // The text comes from an element that was itself normalized just before, so it is the
         // move that must make b due for joining again. Placed before x, it gives "mx".
         qvDomElement other = d.createElementNS(U(""), U("o"));
         other.appendChild(d.createTextNode(U("m")));
         d.getDocumentElement().appendChild(other);
         d.getDocumentElement().normalize();
         e.insertBefore(other.getFirstChild(), e.getFirstChild());
       }, "[mx]|[y]"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // The first pass normalizes before the change, the second relies on the state the parser left;
    // the result has to be the same.
    for (int loaded = 0; loaded < 2; ++loaded) {
      qvDomDocument doc = FromText("<r><a><b>x<c/>y</b></a></r>");
      qvDomElement r = doc.getDocumentElement();
      if (!loaded) r.normalize();
      qvDomElement b(static_cast<const qvObjWrap&>(r.getFirstChild().getFirstChild()));
      c.change(doc, b);
      r.normalize();
      // The children are written out as one string, so that order, number and content are compared
      // at once: x, c and y read "[x]|[y]".
      std::string texts;
      for (qvDomNode n = b.getFirstChild(); !n.isNull(); n = n.getNextSibling()) {
        if (n.getNodeType() != qvDomNode::TEXT_NODE) {
          texts += '|';
          continue;
        }
        texts += "[" + S(n.getNodeValue()) + "]";
      }
      EXPECT_EQ(texts, c.want) << c.what << (loaded ? ", as loaded" : ", normalized first");
    }
  }
}

// Trees made through handles have no depth limit: taking one down must not recurse.
TEST(DomTree, DeepTreeDestroysWithoutRecursion) {
  qvDomDocument doc = qvDomDocument::createDocument();
  qvDomElement top = doc.createElementNS(U(""), U("t"));
  qvDomElement at = top;
  // At this depth a function that called itself once per level would be likely to exhaust the
  // stack.
  for (int i = 0; i < 200000; ++i) {
    qvDomElement next = doc.createElementNS(U(""), U("t"));
    at.appendChild(next);
    at = next;
  }
  // Lets go of the innermost element, so that top alone holds the chain and the release below
  // takes down all of it.
  at = qvDomElement();
  // Normalizing goes through the same depth and must manage without recursion as well.
  top.normalize();
  top = qvDomElement();
  // There is no value to compare: getting here without a crash is the result.
  SUCCEED();
}

}  // namespace
