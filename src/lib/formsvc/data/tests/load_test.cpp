// Loading data documents: one table of documents, options and the trees they load as
// (whole and record by record), or the message they raise.
#include <gtest/gtest.h>

#include <algorithm>

#include "lib/formsvc/data/tests/data_fixture.h"

namespace {

#define NS "http://ns.vorlane.com/schema/kivo-data/1.0/"
#define XHTML "http://www.w3.org/1999/xhtml"

// In tree, a group is written "path(dataGroup):" and a value "path=text;", with the content type
// in square brackets and a match other than kOnce in braces. A piece of text inside mixed content
// has no name, so its path ends in a slash. When tree is null, raised holds the id of the expected
// message; in the other rows raised is not looked at.
struct LoadCase {
  const char* what;
  const char* xml;
  std::vector<std::pair<const char*, const char*>> options;
  const char* tree;  // the model's tree, or null when `raised` is expected
  uint16_t raised;
};

// The walk starts at the model itself, so each path begins with the data group, whether that group
// came from the document or was supplied by the load.
std::string treeOf(const KivoDataModel& model) {
  std::string out;
  dataValues(model, "", out);
  return out;
}

TEST(DataLoad, Table) {
  // The ids are written in two bases: 0x7200 is 29184, raised when the index inside the brackets
  // cannot be read, while 29186 means that a readable path finds no node. In the mixed content row
  // the value of p joins its pieces, "one ", "two" and " three", and each piece is also a child of
  // its own. Elements of an excluded namespace and DataGroup elements vanish from the tree, and
  // their children move up to the parent.
  const LoadCase cases[] = {
      {"implicit data root", "<order><item>A</item></order>", {}, "data(dataGroup):data/order(dataGroup):data/order/item=A;", 0},
      {"datasets binds the model", "<kivo:datasets xmlns:kivo='" NS "'><kivo:data><order><item>A</item></order></kivo:data></kivo:datasets>",
       {}, "data(dataGroup):data/order(dataGroup):data/order/item=A;", 0},
      {"former host accepted", "<kivo:datasets xmlns:kivo='http://www.vorlane.com/schema/kivo-data'><kivo:data><order><item>A</item></order></kivo:data></kivo:datasets>",
       {}, "data(dataGroup):data/order(dataGroup):data/order/item=A;", 0},
      {"DataGroup transparent", "<order><kivo:DataGroup xmlns:kivo='" NS "'><item>A</item></kivo:DataGroup></order>", {},
       "data(dataGroup):data/order(dataGroup):data/order/item=A;", 0},
      {"excluded namespace transparent", "<order><x:wrap xmlns:x='urn:x'><item>A</item></x:wrap></order>", {{"excludeNS", "urn:y urn:x"}},
       "data(dataGroup):data/order(dataGroup):data/order/item=A;", 0},
      {"empty element is a value", "<r><a/></r>", {}, "data(dataGroup):data/r(dataGroup):data/r/a=;", 0},
      {"empty group by marker", "<r xmlns:kivo='" NS "'><a kivo:dataNode='dataGroup'/></r>", {}, "data(dataGroup):data/r(dataGroup):data/r/a(dataGroup):", 0},
      {"value by marker", "<r xmlns:kivo='" NS "'><a kivo:dataNode='dataValue'><b>1</b></a></r>", {},
       "data(dataGroup):data/r(dataGroup):data/r/a=1;data/r/a/b=1;", 0},
      {"mixed content", "<r><p>one <b>two</b> three</p></r>", {},
       "data(dataGroup):data/r(dataGroup):data/r/p=one two three;data/r/p/=one ;data/r/p/b=two;data/r/p/= three;", 0},
      {"XHTML value", "<r><v><h:p xmlns:h='" XHTML "'>x<h:i>y</h:i></h:p></v></r>", {}, "data(dataGroup):data/r(dataGroup):data/r/v=xy[text/html];", 0},
      {"content type marks rich text", "<r xmlns:kivo='" NS "'><v kivo:contentType='text/html'>a<b>b</b></v></r>", {},
       "data(dataGroup):data/r(dataGroup):data/r/v=ab[text/html];", 0},
      {"attributes preserved", "<rows><row id='7' xmlns:z='urn:z'><c>1</c></row></rows>", {{"attributes", "preserve"}},
       "data(dataGroup):data/rows(dataGroup):data/rows/row(dataGroup):data/rows/row/id=7;data/rows/row/c=1;", 0},
      {"attributes ignored", "<rows><row id='7'><c>1</c></row></rows>", {{"attributes", "ignore"}},
       "data(dataGroup):data/rows(dataGroup):data/rows/row(dataGroup):data/rows/row/c=1;", 0},
      {"attributes delegated", "<rows><row id='7'><c>1</c></row></rows>", {{"attributes", "delegate"}},
       "data(dataGroup):data/rows(dataGroup):data/rows/row(dataGroup):data/rows/row/c=1;", 0},
      {"childless element with attributes", "<r><e k='v'/></r>", {{"attributes", "preserve"}},
       "data(dataGroup):data/r(dataGroup):data/r/e=;data/r/e/k=v;", 0},
      {"white space kept inside a value", "<r>\n  <a>  x  </a>\n</r>", {}, "data(dataGroup):data/r(dataGroup):data/r/a=  x  ;", 0},
      {"flatten", "<rs><r><a><b>1</b><c>2</c></a><d>3</d></r></rs>", {{"record", "2"}, {"flatten", "1"}},
       "data(dataGroup):data/rs(dataGroup):data/rs/r(dataGroup):data/rs/r/b=1;data/rs/r/c=2;data/rs/r/d=3;", 0},
      {"start node", "<root><items><i>1</i></items><items><i>2</i></items></root>", {{"startNode", "kivosom(root.items[2])"}},
       "data(dataGroup):data/items(dataGroup):data/items/i=2;", 0},
      {"start node bad index", "<root><items/></root>", {{"startNode", "kivosom(root.items[x])"}}, nullptr, 0x7200},
      {"start node index beyond 32 bits", "<root><items/></root>", {{"startNode", "kivosom(root.items[99999999999])"}}, nullptr, 0x7200},
      {"start node unclosed index", "<root><items/></root>", {{"startNode", "kivosom(root.items[2)"}}, nullptr, 0x7200},
      {"start node wrong first section", "<root><items/></root>", {{"startNode", "kivosom(top.items)"}}, nullptr, 29186},
      {"start node missing child", "<root><items/></root>", {{"startNode", "kivosom(root.items[3])"}}, nullptr, 29186},
      {"start node without sections", "<root/>", {{"startNode", "kivosom(..)"}}, nullptr, 29186},
      {"text below the start node", "<root><items>text<i/></items></root>", {{"startNode", "kivosom(root.items)"}}, nullptr, 29199},
      {"no element of the record name", "<r><a>1</a></r>", {{"record", "invoice"}}, nullptr, 29213},
      {"record level 0", "<r><a>1</a></r>", {{"record", "0"}}, nullptr, 29213},
  };
  for (const LoadCase& c : cases) {
    // Both ways of loading run over each row, so an error has to be raised with the same id by
    // each.
    for (int incremental = 0; incremental < 2; ++incremental) {
      SCOPED_TRACE(std::string(c.what) + (incremental ? " (incremental)" : ""));
      if (!c.tree) {
        // The error must come from the load itself, since nothing walks the records here.
        EXPECT_EQ(dataRaised([&] { dataLoad(c.xml, incremental, c.options); }), c.raised);
        continue;
      }
      auto load = dataLoad(c.xml, incremental, c.options);
      // Incremental loads keep only the window's records: walk them all first.
      if (!incremental) {
        // The full tree is compared for whole loads; an incremental load has only part of it in
        // memory at this point.
        EXPECT_EQ(treeOf(load->model), c.tree);
      }
      // The name holds for both ways of loading, also where the document has no data element.
      EXPECT_EQ(dataText(load->model.getAliasNode().getName()), "data");
    }
  }
}

// Each record of the load as the probe prints it, "|" after each: the values of a group
// that hold one text take a shorter road than the others, and must load the same.
std::string recordsOf(const KivoDataModel& model) {
  std::string out;
  KivoDataWindow window = model.getDataWindow();
  // Moving the window is what drives an incremental load forward, so the same loop serves both
  // ways of loading. It ends when the window is no longer defined.
  for (; window.isDefined(); window.moveCurrentRecord(1)) {
    KivoDataGroup record = window.record(0);
    out += dataText(record.getName()) + ":";
    dataValues(record, "", out);
    out += "|";
  }
  return out;
}

TEST(DataLoad, ValuesOfOneTextLoadAsEveryOther) {
  // The rows set values holding exactly one text beside near misses. The comment row shows the
  // difference: "1" alone gives a=1, but with a comment next to it the text also becomes an
  // unnamed child, hence a/=1. Text directly inside a DataGroup or an excluded element yields no
  // value at all. At the record depth only groups become records, so the values 1, 3 and 5 between
  // them are dropped.
  const struct {
    const char* what;
    const char* xml;
    std::vector<std::pair<const char*, const char*>> options;
    const char* records;
  } cases[] = {
      {.what = "plain values and a CDATA one",
       .xml = "<rs><r><a>1</a><b><![CDATA[<2>]]></b><c/></r><r><a>3</a></r></rs>",
       .options = {{"record", "2"}},
       .records = "r:a=1;b=<2>;c=;|r:a=3;|"},
      {.what = "a value in the data namespace",
       .xml = "<rs xmlns:kivo='" NS "'><r><kivo:a>1</kivo:a><b>2</b></r></rs>",
       .options = {{"record", "2"}},
       .records = "r:a=1;b=2;|"},
      {.what = "a DataGroup holding one text passes it over",
       .xml = "<rs xmlns:kivo='" NS "'><r><kivo:DataGroup>t</kivo:DataGroup><b>2</b></r></rs>",
       .options = {{"record", "2"}},
       .records = "r:b=2;|"},
      {.what = "an excluded element holding one text passes it over",
       .xml = "<rs><r><x:a xmlns:x='urn:x'>1</x:a><b>2</b></r></rs>",
       .options = {{"record", "2"}, {"excludeNS", "urn:x"}},
       .records = "r:b=2;|"},
      {.what = "a value with an attribute",
       .xml = "<rs><r><a k='v'>1</a><b>2</b></r></rs>",
       .options = {{"record", "2"}, {"attributes", "preserve"}},
       .records = "r:a=1;a/k=v;b=2;|"},
      {.what = "a value whose text has a comment beside it",
       .xml = "<rs><r><a>1<!--c--></a><b>2</b></r></rs>",
       .options = {{"record", "2"}},
       .records = "r:a=1;a/=1;b=2;|"},
      {.what = "values at the record depth between records",
       .xml = "<rs><a>1</a><r><b>2</b></r><c>3</c><r><d>4</d></r><e>5</e></rs>",
       .options = {{"record", "2"}},
       .records = "r:b=2;|r:d=4;|"},
      {.what = "records named among groups and values",
       .xml = "<rs><g><x>0</x></g><inv><a>1</a></inv><v>2</v><inv><a>3</a><s><b>4</b></s></inv></rs>",
       .options = {{"record", "inv"}},
       .records = "inv:a=1;|inv:a=3;s(dataGroup):s/b=4;|"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // One expected string serves both loads, because recordsOf gathers the records one after the
    // other.
    for (int incremental = 0; incremental < 2; ++incremental) {
      auto load = dataLoad(cases[i].xml, incremental, cases[i].options);
      EXPECT_EQ(recordsOf(load->model), cases[i].records)
          << "case " << i << " (" << cases[i].what << (incremental ? ", by record)" : ", whole)");
    }
  }
}

TEST(DataLoad, ValuesAtTheRecordDepthEndALoadStepAsAnyOtherNode) {
  // Large enough that the parse stops many times on its way: a step that went on from such
  // a value into the next record would load it before the parse has read it to its end.
  std::string xml = "<rs>";
  for (int r = 0; r < 300; ++r) {
    // A value stands at the record depth before each record: v holds the record's number and must
    // not appear in the result.
    xml += "<v>" + std::to_string(r) + "</v><r>";
    for (int f = 0; f < 40; ++f) {
      const std::string tag = "f" + std::to_string(f);
      // The text depends on both numbers, so record 2 has 6 in field f3. A field that is missing
      // or was loaded too early therefore shows up in the comparison.
      xml += "<" + tag + ">" + std::to_string(r * f) + "</" + tag + ">";
    }
    xml += "</r>";
  }
  // One more value follows the last record, so the load also has to end properly on something that
  // is not a record.
  xml += "<v>end</v></rs>";
  auto whole = dataLoad(xml, 0, {{"record", "2"}});
  auto stepwise = dataLoad(xml, 1, {{"record", "2"}});
  const std::string expected = recordsOf(whole->model);
  // recordsOf writes one bar for each record. The 300 groups count and the 301 values do not, and
  // the check also keeps the comparison below from passing on two empty strings.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '|'), 300);
  EXPECT_EQ(recordsOf(stepwise->model), expected);
}

TEST(DataLoad, ImplicitDataRootStaysOutOfTheDocumentUntilItGetsAChild) {
  auto load = dataLoad("<order><item>A</item></order>", 0);
  KivoDataGroup root(static_cast<const qvObjWrap&>(load->model.getAliasNode()));
  const qvDomNode element = root.nodeImpl()->getDomPeer();
  EXPECT_EQ(dataText(element.getNodeName()), "kivo:data");
  // The group's element exists, but it hangs in no document: order is still the document element,
  // so loading a plain file does not change its structure.
  EXPECT_TRUE(element.getParentNode().isNull());
  EXPECT_EQ(dataText(load->doc.getDocumentElement().getNodeName()), "order");
}

TEST(DataLoad, AttributeValuesContainMetaData) {
  auto load = dataLoad("<rows><row id='7'><c>1</c></row></rows>", 0, {{"attributes", "preserve"}});
  KivoNode row = load->model.getAliasNode().resolve(qvString(u"rows.row"));
  // Attributes come before child elements, so id is row[1] and c is row[2]. Both are values, and
  // getContains is what tells them apart.
  KivoDataValue id(static_cast<const qvObjWrap&>(row[1]));
  KivoDataValue c(static_cast<const qvObjWrap&>(row[2]));
  EXPECT_EQ(dataText(id.getContains()), "metaData");
  EXPECT_EQ(dataText(c.getContains()), "data");
}

TEST(DataLoad, WhiteSpaceBetweenElementsLeavesTheDocument) {
  auto load = dataLoad("<r>\n  <a>1</a>\n  <b>2</b>\n</r>", 0);
  qvDomNode r = load->doc.getDocumentElement();
  // The line breaks and indents between a and b are removed from the DOM itself and not just
  // skipped in the model. White space inside a value is kept, as the table shows.
  for (qvDomNode c = r.getFirstChild(); !c.isNull(); c = c.getNextSibling())
    EXPECT_EQ(c.getNodeType(), qvDomNode::ELEMENT_NODE);
}

TEST(DataLoad, FlattenRemovesTheInnerElements) {
  auto load = dataLoad("<rs><r><a><b>1</b><c>2</c></a><d>3</d></r></rs>", 0, {{"record", "2"}, {"flatten", "1"}});
  // The first child of rs is r. Flattening drops the element a and puts b and c in its place,
  // ahead of d, so document order is kept.
  qvDomNode r = load->doc.getDocumentElement().getFirstChild();
  std::string names;
  for (qvDomNode c = r.getFirstChild(); !c.isNull(); c = c.getNextSibling()) names += dataText(c.getNodeName()) + " ";
  EXPECT_EQ(names, "b c d ");
}

TEST(DataLoad, CreateNode) {
  auto load = dataLoad("<r><a>1</a></r>", 0);
  // The new node belongs to no parent until the caller attaches it, and its value starts empty.
  KivoDataValue v(static_cast<const qvObjWrap&>(load->model.createNode(qvString(u"dataValue"), qvString(u"amount"))));
  EXPECT_TRUE(v.getParent().isNull());
  EXPECT_EQ(dataText(v.getValue()), "");
  EXPECT_EQ(dataText(v.getName()), "amount");
  KivoNode g = load->model.createNode(qvString(u"dataGroup"), qvString(u"line"));
  EXPECT_EQ(dataText(g.getClassName()), "dataGroup");
  // Only the schema's own class names are accepted; another name raises 29203, just as getInstance
  // does.
  EXPECT_EQ(dataRaised([&] { load->model.createNode(qvString(u"field"), qvString(u"x")); }), 29203);
}

// Invoices below a start node, after a header whose element x lies at the invoices' depth;
// each customer is flattened into its invoice. `count` invoices, enough of them to span
// several parse blocks.
std::string batch(int count) {
  std::string xml = "<batch>\n  <header><x>not data</x></header>\n  <invoices>\n";
  // The number goes into id, no and name, so each invoice differs from its neighbours. One invoice
  // takes about 100 bytes, which makes some 30 KB for 300 of them.
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    xml += "    <invoice id=\"" + n + "\"><no>" + n + "</no><customer><name>C" + n + "</name><city>Oslo</city></customer></invoice>\n";
  }
  return xml + "  </invoices>\n  <trailer><y>not data</y></trailer>\n</batch>\n";
}

TEST(DataLoad, RecordByRecordUnderAStartNodeFlattensAsTheWholeLoad) {
  const std::vector<std::pair<const char*, const char*>> options = {
      {"record", "invoice"}, {"flatten", "1"}, {"startNode", "kivosom(batch.invoices)"}, {"attributes", "preserve"}};
  auto whole = dataLoad(batch(2), 0, options);
  // The id comes first because attributes load before elements. The customer is gone and its name
  // and city stand directly in the invoice; neither x from the header nor y from the trailer
  // appears.
  const std::string expected =
      "#1 invoice: id=1;no=1;name=C1;city=Oslo;|#2 invoice: id=2;no=2;name=C2;city=Oslo;|";
  EXPECT_EQ(dataWalk(whole->model), expected);
  // The window only decides how many records around the current one are kept. Walking from first
  // to last must therefore give the same text for each setting.
  for (const char* window : {"", "0,0", "1,1"}) {
    SCOPED_TRACE(window);
    auto withWindow = options;
    // An empty entry adds no window option, so that round runs with the factory's default.
    if (*window) withWindow.push_back({"window", window});
    EXPECT_EQ(dataWalk(dataLoad(batch(2), 1, withWindow)->model), expected);
    // With 300 invoices the expected text is taken from a whole load under the same options,
    // without a window.
    EXPECT_EQ(dataWalk(dataLoad(batch(300), 1, withWindow)->model), dataWalk(dataLoad(batch(300), 0, options)->model));
  }
  // By level too: the invoices are the second level below the start node.
  auto byLevel = options;
  // This overwrites the value of the record option, which has to stay first in the list above.
  byLevel[0].second = "2";
  EXPECT_EQ(dataWalk(dataLoad(batch(2), 1, byLevel)->model), expected);
}

TEST(DataLoad, DeepDataIsRefusedWithAMessage) {
  std::string xml;
  // Ten levels beyond the limit are clearly too deep, whether or not the implied data group counts
  // as one.
  const int depth = KivoDataModelImpl::kMaxDepth + 10;
  for (int i = 0; i < depth; ++i) xml += "<a>";
  xml += "x";
  for (int i = 0; i < depth; ++i) xml += "</a>";
  // Too much nesting ends in an ordinary message with id 29198, which callers can catch like the
  // other load errors.
  EXPECT_EQ(dataRaised([&] { dataLoad(xml, 0); }), 29198);
}

// Entities that multiply a few hundred bytes into a megabyte of text are refused by the
// parser's amplification limit (expat error 43) long before the text is built, whole or
// record by record.
TEST(DataLoad, EntityExpansionIsRefusedEarly) {
  std::string xml = "<!DOCTYPE batch [<!ENTITY a \"0123456789\">";
  // Each entity repeats the one before it ten times. Starting from the 10 characters of a, b
  // expands to 100 and so on up to f with 1,000,000.
  for (char level = 'b'; level <= 'f'; ++level) {
    const std::string prev = std::string("&") + static_cast<char>(level - 1) + ";";
    xml += std::string("<!ENTITY ") + level + " \"";
    for (int i = 0; i < 10; ++i) xml += prev;
    xml += "\">";
  }
  // Only the second record refers to f, so when loading by record the first can be complete before
  // the error appears.
  xml += "]><batch><rec><v>1</v></rec><rec><v>&f;</v></rec><rec><v>3</v></rec></batch>";
  const std::vector<std::pair<const char*, const char*>> options = {{"record", "rec"}, {"window", "1,1"}};
  for (int incremental : {0, 1}) {
    std::string text;
    try {
      // The walk belongs inside the try block, because an incremental load may reach the bad
      // record only when the window moves.
      dataWalk(dataLoad(xml, incremental, options)->model);
    } catch (qvExFull& e) {
      EXPECT_EQ(e.FirstResId(), 30308) << "incremental " << incremental;
      // If nothing is raised, text stays empty and the two searches below fail, so a load that
      // wrongly succeeds cannot pass unnoticed.
      text = dataText(e[0].Text());
    }
    EXPECT_NE(text.find("amplification"), std::string::npos) << "incremental " << incremental << ": " << text;
    EXPECT_NE(text.find("XML error 43 "), std::string::npos) << "incremental " << incremental << ": " << text;
  }
}

}  // namespace
