// Data groups and values: value texts, setValue, contains both ways, content type, match,
// the save markers and a node put in a value's place.
#include <gtest/gtest.h>

#include "lib/forms/kivoarg.h"
#include "lib/formsvc/data/tests/data_fixture.h"

namespace {

// Loads short documents, picks values by path with valueAt, changes them and checks two sides:
// what the value objects report and, through savedText, what the DOM beneath them now holds. A
// change made on one side has to show on the other. The plain-text tests walk the node tree
// recursively and compare the shortcut for simple values with the general way of reading, for
// whole loads and loads by record. Refused changes are checked by their message ids.
#define NS "http://ns.vorlane.com/schema/kivo-data/1.0/"

// The path starts at the alias node and so begins with the top element's name, as in r.a. The cast
// picks the constructor that takes a general wrapper.
KivoDataValue valueAt(const KivoDataModel& model, const char16_t* path) {
  return KivoDataValue(static_cast<const qvObjWrap&>(model.getAliasNode().resolve(qvString(path))));
}

std::string savedText(const qvDomDocument& doc, const qvDomNode& node) {
  qvMemoryStreamFile out;
  qvDomDocument d = doc;
  d.saveAs(out, node, qvDomDocument::kRaw);
  std::string text(static_cast<const char*>(out), out.Length());
  // The first ?> is taken as the end of the XML declaration, so do not pass nodes that contain
  // processing instructions.
  const auto decl = text.find("?>");
  if (decl != std::string::npos) text.erase(0, decl + 2);
  while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.erase(0, 1);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

TEST(DataValues, ReadingTable) {
  // Children counts direct nodes: x, b and z make three, and the c inside b adds to the value but
  // not to the count. With content type text/html the same markup yields no child nodes, while the
  // text stays xyz.
  struct Case {
    const char* xml;
    const char16_t* path;
    const char* value;
    const char* name;
    const char* contentType;
    int children;
  } cases[] = {
      {"<r><amount>12</amount></r>", u"r.amount", "12", "amount", "", 0},
      {"<r><a>x<b>y</b>z</a></r>", u"r.a", "xyz", "a", "", 3},
      {"<r xmlns:kivo='" NS "'><a kivo:contentType='text/html'>x<b>y</b>z</a></r>", u"r.a", "xyz", "a", "text/html", 0},
      {"<r><a>x<b>y<c>w</c></b>z</a></r>", u"r.a", "xywz", "a", "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    auto load = dataLoad(c.xml, 0);
    KivoDataValue v = valueAt(load->model, c.path);
    EXPECT_EQ(dataText(v.getValue()), c.value);
    EXPECT_EQ(dataText(v.getName()), c.name);
    EXPECT_EQ(dataText(v.getContains()), "data");
    EXPECT_EQ(dataText(v.getContentType()), c.contentType);
    EXPECT_EQ(static_cast<int>(v.getNodes().length()), c.children);
  }
}

TEST(DataValues, SetValue) {
  auto load = dataLoad("<r><a>x<b>y</b></a><n>5</n></r>", 0);
  KivoDataValue a = valueAt(load->model, u"r.a");
  a.setValue(qvString(u""));
  // An empty value must clear both the DOM children and the node children, or the old b would
  // return on saving.
  EXPECT_FALSE(a.nodeImpl()->getDomPeer().hasChildNodes());
  EXPECT_EQ(a.getNodes().length(), 0u);
  a.setValue(qvString(u"7"));
  EXPECT_EQ(dataText(a.getValue()), "7");
  // The new text is a single text child, not a remainder of the mixed content that was there
  // before.
  EXPECT_FALSE(a.valueImpl()->singleTextChild().isNull());
  KivoDataValue n = valueAt(load->model, u"r.n");
  n.setValue(qvString(u"6"));
  EXPECT_EQ(savedText(load->doc, load->doc.getDocumentElement()), "<r><a>7</a><n>6</n></r>");
}

TEST(DataValues, ContainsBothWays) {
  auto load = dataLoad("<rows><row><code>A1</code><x>1</x></row></rows>", 0);
  KivoDataValue code = valueAt(load->model, u"rows.row.code");
  // As metadata the value becomes an attribute of its parent element; the same value object goes
  // on reading A1.
  code.setContains(qvString(u"metaData"));
  qvDomNode row = load->doc.getDocumentElement().getFirstChild();
  EXPECT_EQ(savedText(load->doc, row), "<row code=\"A1\"><x>1</x></row>");
  EXPECT_EQ(dataText(code.getValue()), "A1");
  // Turning it back appends the element at the end, after x, so its former place is not restored.
  code.setContains(qvString(u"data"));
  EXPECT_EQ(savedText(load->doc, row), "<row><x>1</x><code>A1</code></row>");
  EXPECT_EQ(dataRaised([&] { code.setContains(qvString(u"other")); }), 29216);
}

TEST(DataValues, ContainsMetaDataNeedsANameAndNoChildren) {
  auto load = dataLoad("<rows><row><p>a<b>b</b></p></row></rows>", 0);
  KivoDataValue p = valueAt(load->model, u"rows.row.p");
  // An attribute cannot hold the child nodes of p, so the change is refused, with another id than
  // the unknown word in the test above.
  EXPECT_EQ(dataRaised([&] { p.setContains(qvString(u"metaData")); }), 29202);
}

TEST(DataValues, ContentTypeAndMatch) {
  auto load = dataLoad("<r xmlns:kivo='" NS "'><a>1</a><b kivo:match='none'>2</b><c kivo:match='many'>3</c><d kivo:match='odd'>4</d></r>", 0,
                       {{"attributes", "preserve"}});
  EXPECT_EQ(valueAt(load->model, u"r.a").getMatch(), KivoDataValue::kOnce);
  EXPECT_EQ(valueAt(load->model, u"r.b").getMatch(), KivoDataValue::kNone);
  EXPECT_EQ(valueAt(load->model, u"r.c").getMatch(), KivoDataValue::kMany);
  // An unknown match word in the document reads as once and raises no error.
  EXPECT_EQ(valueAt(load->model, u"r.d").getMatch(), KivoDataValue::kOnce);
  KivoDataValue a = valueAt(load->model, u"r.a");
  // The number 3 is none of the three match kinds. Nothing is written to the element, and the
  // value keeps reading as once.
  a.setMatch(static_cast<KivoDataValue::KivoMatchType>(3));
  EXPECT_EQ(dataText(qvDomElement(static_cast<const qvObjWrap&>(a.nodeImpl()->getDomPeer()))
                         .getAttributeNS(qvString(NS), qvString(u"match"))),
            "");
  EXPECT_EQ(a.getMatch(), KivoDataValue::kOnce);
  a.setContentType(qvString(u"text/plain"));
  EXPECT_EQ(dataText(a.getContentType()), "text/plain");
}

TEST(DataValues, ContentTypeOnlyOnElements) {
  auto load = dataLoad("<r><e k='v'/></r>", 0, {{"attributes", "preserve"}});
  // Preserved attributes come as child nodes and indexes start at 1, so [1] is the attribute k.
  KivoDataValue k(static_cast<const qvObjWrap&>(valueAt(load->model, u"r.e")[1]));
  EXPECT_EQ(dataText(k.getContains()), "metaData");
  EXPECT_EQ(dataText(k.getContentType()), "");
  // The content type is itself stored as an attribute, which another attribute cannot carry;
  // reading it gives an empty text, setting it raises the error.
  EXPECT_EQ(dataRaised([&] { k.setContentType(qvString(u"text/html")); }), 29200);
}

// Every value below node that calls itself plain reads as the general road reads it: its
// match "once", no rich text, the single text child's value. Returns the plain values'
// names, in document order.
std::string plainValuesAgree(const KivoNode& node, const std::string& where) {
  std::string plain;
  KivoNodeList kids = node.getNodes();
  // item() counts from 1, unlike most C++ containers.
  for (unsigned i = 1; i <= kids.length(); ++i) {
    KivoNode k = kids.item(i);
    if (k.getObjPtr()->IsDerivedFrom(KivoDataValueImpl::kTypeId)) {
      KivoDataValue v(static_cast<const qvObjWrap&>(k));
      const KivoDataValueImpl* impl = v.valueImpl();
      if (impl->isPlainText()) {
        plain += dataText(v.getName()) + ";";
        EXPECT_EQ(v.getMatch(), KivoDataValue::kOnce) << where << " " << dataText(v.getName());
        EXPECT_EQ(impl->isContentHtml(), 0) << where << " " << dataText(v.getName());
        EXPECT_EQ(dataText(impl->singleTextChild().getNodeValue()), dataText(v.getValue()))
            << where << " " << dataText(v.getName());
      }
    }
    // Descends whether or not the node is a value, so groups and mixed values are searched too.
    // Adding the name before the descent keeps document order.
    plain += plainValuesAgree(k, where);
  }
  return plain;
}

TEST(DataValues, PlainValuesReadAsTheGeneralRoad) {
  // An empty element such as b is not plain, having no text child, while a lone CDATA section
  // counts as one. In the last row the names from both records are joined: a;b; from the first and
  // a; from the second.
  struct Case {
    const char* xml;
    const char* plain;  // the names of the plain values
    const char* record = "1";
  } cases[] = {
      {.xml = "<r><a>12</a><b></b><c><![CDATA[x<y]]></c></r>", .plain = "a;c;"},
      // Attributes of any kind send a value the general road, whatever they say.
      {.xml = "<r xmlns:kivo='" NS "'><a k='v'>1</a><b kivo:match='none'>2</b><c kivo:match='many'>3</c>"
              "<d kivo:contentType='text/html'>4</d><e kivo:match='once'>5</e></r>",
       .plain = ""},
      // Mixed content is no plain value; a value inside it with one text is.
      {.xml = "<r><a>x<b>y</b>z</a><h><p xmlns='http://www.w3.org/1999/xhtml'>t</p></h></r>", .plain = "b;"},
      {.xml = "<rs><r><a>1</a><g><b>2</b></g></r><r><a>3</a></r></rs>", .plain = "a;b;a;", .record = "2"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    for (int incremental = 0; incremental < 2; ++incremental) {
      const std::string where = "case " + std::to_string(i) + (incremental ? " by record" : " whole");
      auto load = dataLoad(cases[i].xml, incremental, {{"record", cases[i].record}});
      std::string plain;
      if (!incremental) {
        plain = plainValuesAgree(load->model.getAliasNode(), where);
      } else {
        KivoDataWindow window = load->model.getDataWindow();
        // By record, the walk has to follow the window: record(0) is the current record, and the
        // loop ends when moving on leaves the window undefined. The joined names must equal those
        // of the whole load.
        for (; window.isDefined(); window.moveCurrentRecord(1)) plain += plainValuesAgree(window.record(0), where);
      }
      EXPECT_EQ(plain, cases[i].plain) << where;
    }
  }
}

TEST(DataValues, PlainValueStopsBeingPlainWhenChanged) {
  auto load = dataLoad("<r><a>1</a><b>2</b><c>3</c><d>4</d></r>", 0);
  KivoDataValue a = valueAt(load->model, u"r.a"), b = valueAt(load->model, u"r.b");
  KivoDataValue c = valueAt(load->model, u"r.c"), d = valueAt(load->model, u"r.d");
  // Three ways of ceasing to be plain follow: a match, a content type and a foreign child. The
  // fourth value gets new text and stays plain.
  a.setMatch(KivoDataValue::kMany);
  b.setContentType(qvString(u"text/html"));
  // The child is added through the DOM, past the value object, so isPlainText must look at the
  // current DOM and not trust what was found at load time.
  qvDomNode cPeer = c.nodeImpl()->getDomPeer();
  cPeer.appendChild(load->doc.createElementNS(qvString(u"http://www.w3.org/1999/xhtml"), qvString(u"p")));
  d.setValue(qvString(u"5"));
  EXPECT_EQ(plainValuesAgree(load->model.getAliasNode(), "changed"), "d;");
  EXPECT_EQ(a.getMatch(), KivoDataValue::kMany);
  EXPECT_EQ(b.valueImpl()->isContentHtml(), 1);
  EXPECT_EQ(c.valueImpl()->isContentHtml(), 1);
  EXPECT_EQ(dataText(d.getValue()), "5");
}

TEST(DataValues, SaveMarkers) {
  auto load = dataLoad("<r xmlns:kivo='" NS "'><g kivo:dataNode='dataGroup'/><v kivo:dataNode='dataValue'><b>1</b></v></r>", 0);
  qvDomDocument doc = load->doc;
  const std::string first = savedText(doc, doc.getDocumentElement());
  // An empty element does not show whether it is a group or a value, so the marker has to survive
  // saving.
  EXPECT_NE(first.find("<g kivo:dataNode=\"dataGroup\"/>"), std::string::npos) << first;
  EXPECT_NE(first.find("<v kivo:dataNode=\"dataValue\">"), std::string::npos) << first;
  KivoNode g = load->model.getAliasNode().resolve(qvString(u"r.g"));
  KivoNode child = load->model.createNode(qvString(u"dataValue"), qvString(u"x"));
  g.appendNode(child, 1);
  const std::string second = savedText(doc, doc.getDocumentElement());
  // Once g has a child it is evidently a group, and the marker is gone from the saved text.
  EXPECT_NE(second.find("<g><x></x></g>"), std::string::npos) << second;
}

TEST(DataValues, NodeAssignedToTheDefaultPropertyTakesTheValuesPlace) {
  auto load = dataLoad("<r><a>1</a><b>2</b></r>", 0);
  KivoDataValue a = valueAt(load->model, u"r.a");
  KivoNode r = a.getParent();
  KivoNode made = load->model.createNode(qvString(u"dataValue"), qvString(u"z"));
  KivoArg arg;
  arg.setObject(made);
  // An object given to the default property replaces the node itself instead of setting its text.
  // The length of 2 below shows that z took the place of a and was not inserted beside it.
  a.setScriptProperty(qvString(), arg);
  EXPECT_EQ(dataText(r[1].getName()), "z");
  EXPECT_EQ(dataText(r[2].getName()), "b");
  EXPECT_EQ(r.getNodes().length(), 2u);
  EXPECT_EQ(savedText(load->doc, load->doc.getDocumentElement()), "<r><z></z><b>2</b></r>");
}

TEST(DataValues, ScriptProperties) {
  auto load = dataLoad("<r><a>1</a></r>", 0);
  KivoDataValue a = valueAt(load->model, u"r.a");
  // Reading the default property gives the value's text.
  EXPECT_EQ(dataText(a.getScriptProperty(qvString()).getString()), "1");
  EXPECT_EQ(dataText(a.getScriptProperty(qvString(u"contains")).getString()), "data");
  KivoArg v;
  v.setString(qvString(u"9"));
  a.setScriptProperty(qvString(u"value"), v);
  EXPECT_EQ(dataText(a.getScriptProperty(qvString(u"value")).getString()), "9");
}

TEST(DataValues, Clone) {
  auto load = dataLoad("<r><a k='v'>x<b>y</b></a></r>", 0, {{"attributes", "preserve"}});
  KivoDataValue a = valueAt(load->model, u"r.a");
  KivoDataValue deep(static_cast<const qvObjWrap&>(a.clone(1)));
  // The copy stands outside the tree until someone attaches it.
  EXPECT_TRUE(deep.getParent().isNull());
  EXPECT_EQ(dataText(deep.getValue()), "xy");
  // The deep copy has three children: the attribute k, the text x and the element b. The value
  // checked above is xy, so the attribute's v does not enter the text.
  EXPECT_EQ(deep.getNodes().length(), 3u);
}

}  // namespace
