// Loading through expat and saving in the three layouts: namespaces, escaping, the corpus
// against xmllint's canonical form, random texts, errors and refusals.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <random>

#include "lib/dom/tests/dom_test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = QV_TEST_DATA;

std::string TempDir(const char* name) {
  const fs::path p = fs::temp_directory_path() / (std::string("qvdom_") + name + "_" + std::to_string(getpid()));
  fs::create_directories(p);
  return p.string();
}

// The line an error's text names ("at line N").
int ErrorLine(const qvExFull& e) {
  const std::string text = S(const_cast<qvExFull&>(e)[0].Text());
  const size_t at = text.find("at line ");
  return at == std::string::npos ? -1 : std::stoi(text.substr(at + 8));
}

TEST(DomLoad, ChildrenNamespacesAndWhiteSpace) {
  qvDomDocument doc = FromText(
      "  <r xmlns='urn:d' xmlns:p='urn:p' xmlns:q='urn:p'>one<e/>two<q:x/><y xml:lang='en'/></r>  ");
  qvDomElement r = doc.getDocumentElement();
  EXPECT_EQ(S(r.getNodeName()), "r");
  EXPECT_EQ(S(r.getNameSpaceURI()), "urn:d");
  EXPECT_EQ(S(r.getAttributeNS(U(""), U("xmlns"))), "urn:d");
  EXPECT_EQ(S(r.getAttributeNS(U(""), U("p"))), "urn:p");  // local name of "xmlns:p"
  qvDomNodeList kids = r.getChildNodes();
  ASSERT_EQ(kids.getLength(), 5u);
  EXPECT_EQ(S(kids.item(0).getNodeValue()), "one");
  EXPECT_EQ(S(kids.item(1).getNodeName()), "e");
  EXPECT_EQ(S(kids.item(2).getNodeValue()), "two");
  // Two prefixes for one URI: the one declared last.
  EXPECT_EQ(S(kids.item(3).getNodeName()), "q:x");
  // The predeclared XML namespace keeps its URI but has no declaration to name a prefix.
  qvDomElement y(qvObjWrap(kids.item(4)));
  EXPECT_EQ(S(y.getAttributeNS(U("http://www.w3.org/XML/1998/namespace"), U("lang"))), "en");
  EXPECT_EQ(doc.getChildNodes().getLength(), 1u);
}

// The pieces expat hands over for one text (line ends, entities, character references, the
// blocks of a long text) make one text node, loaded whole or element by element; a CDATA
// section or a comment between texts keeps them apart.
TEST(DomLoad, OneTextInPiecesIsOneNode) {
  struct Case {
    std::string xml;
    std::vector<std::string> children;  // "t:" text, "c:" CDATA, "#:" comment, "e:" element
  } const cases[] = {
      {"<r>a\nb&amp;c&#x41;\r\nd</r>", {"t:a\nb&cA\nd"}},
      {"<r>x<![CDATA[y]]>z</r>", {"t:x", "c:y", "t:z"}},
      {"<r>one<!--c-->two</r>", {"t:one", "#:c", "t:two"}},
      {"<r>" + std::string(9000, 'v') + "</r>", {"t:" + std::string(9000, 'v')}},
      {"<r>\n  <e/>\n  <e>in</e>\n</r>", {"t:\n  ", "e:e", "t:\n  ", "e:e", "t:\n"}},
  };
  auto listing = [](qvDomNode r) {
    std::vector<std::string> out;
    for (qvDomNode c = r.getFirstChild(); !c.isNull(); c = c.getNextSibling()) {
      switch (c.getNodeType()) {
        case qvDomNode::TEXT_NODE: out.push_back("t:" + S(c.getNodeValue())); break;
        case qvDomNode::CDATA_SECTION_NODE: out.push_back("c:" + S(c.getNodeValue())); break;
        case qvDomNode::COMMENT_NODE: out.push_back("#:" + S(c.getNodeValue())); break;
        default: out.push_back("e:" + S(c.getNodeName()));
      }
    }
    return out;
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(listing(FromText(cases[i].xml).getDocumentElement()), cases[i].children) << "case " << i;
    qvFixedMemoryStreamFile in(cases[i].xml.data(), static_cast<uint32_t>(cases[i].xml.size()));
    qvDomDocument doc = qvDomDocument::createDocument(in);
    while (!doc.loadToNextElement(nullptr).isNull()) {
    }
    EXPECT_EQ(listing(doc.getDocumentElement()), cases[i].children) << "case " << i << ", element by element";
  }
}

// Elements of one name share its text; renaming one leaves the others as they were.
TEST(DomLoad, ElementsOfOneNameStayApart) {
  qvDomDocument doc = FromText("<r><e/><e/><e/></r>");
  qvDomNode second = doc.getDocumentElement().getFirstChild().getNextSibling();
  second.setNodeName(U("f"));
  std::string names;
  for (qvDomNode c = doc.getDocumentElement().getFirstChild(); !c.isNull(); c = c.getNextSibling())
    names += S(c.getNodeName()) + " ";
  EXPECT_EQ(names, "e f e ");
}

// Every parsed node answers its name, local name and prefix, whether its element name was
// seen before or not, also after a rename; texts, sections and comments keep their names in
// a copy made for another document.
TEST(DomLoad, NamesOfParsedNodes) {
  qvDomDocument doc = FromText("<r xmlns:p=\"urn:p\"><e/><e>t<![CDATA[c]]><!--m--></e><p:e/><p:e/></r>");
  auto names = [](const qvDomNode& top) {
    std::string out;
    for (qvDomNode n = top; !n.isNull();) {
      out += S(n.getNodeName()) + "|" + S(n.getLocalName()) + "|" + S(n.getPrefix()) + " ";
      if (!n.getFirstChild().isNull()) {
        n = n.getFirstChild();
        continue;
      }
      while (!n.isNull() && n != top && n.getNextSibling().isNull()) n = n.getParentNode();
      n = (n.isNull() || n == top) ? qvDomNode() : n.getNextSibling();
    }
    return out;
  };
  const qvDomElement root = doc.getDocumentElement();
  EXPECT_EQ(names(root), "r|r| e|e| e|e| #text|#text| #cdata-section|#cdata-section| #comment|#comment| p:e|e|p p:e|e|p ");
  root.getFirstChild().setNodeName(U("g"));
  root.getLastChild().setNodeName(U("p:f"));
  root.getLastChild().getPreviousSibling().setNodeName(U("h"));
  EXPECT_EQ(names(root), "r|r| g|g| e|e| #text|#text| #cdata-section|#cdata-section| #comment|#comment| h|h| p:f|f|p ");
  qvDomDocument other = qvDomDocument::createDocument();
  const qvDomNode copy = other.importNode(root.getFirstChild().getNextSibling(), 1);
  EXPECT_EQ(names(copy), "e|e| #text|#text| #cdata-section|#cdata-section| #comment|#comment| ");
}

// The document type declaration makes no nodes, nor do the comments and instructions of its
// internal subset.
TEST(DomLoad, DocumentTypeMakesNoNodes) {
  qvDomDocument doc = FromText("<!DOCTYPE r [<!-- in the subset --><?note in the subset?><!ELEMENT r ANY>]><!--after--><r/>");
  qvDomNodeList kids = doc.getChildNodes();
  ASSERT_EQ(kids.getLength(), 2u);
  EXPECT_EQ(S(kids.item(0).getNodeValue()), "after");
  EXPECT_EQ(S(kids.item(1).getNodeName()), "r");
}

// Encodings expat does not know are read byte by byte through the system's code pages: a
// code page with lead bytes is refused as an unknown encoding (expat error 18) rather than
// read as garbage; a single-byte one reads.
TEST(DomLoad, MultiByteCodePagesAreUnknownEncodings) {
  for (const char* name : {"Shift_JIS", "Big5", "GB2312"}) {
    try {
      FromText(std::string("<?xml version=\"1.0\" encoding=\"") + name + "\"?><r>\x83\x41\xA4\x40</r>");
      ADD_FAILURE() << name << " loaded";
    } catch (qvExFull& e) {
      EXPECT_EQ(e.FirstResId(), 30308) << name;
      EXPECT_NE(S(e[0].Text()).find("XML error 18 "), std::string::npos) << name << ": " << S(e[0].Text());
    }
  }
  qvDomDocument greek = FromText("<?xml version=\"1.0\" encoding=\"windows-1253\"?><r>\xE1\xE2</r>");
  EXPECT_EQ(S(greek.getDocumentElement().getFirstChild().getNodeValue()), "\xCE\xB1\xCE\xB2");
  // The ISO pages read with their own letters, not those of the Windows page of the script.
  struct Case {
    const char* encoding;
    const char* bytes;
    const char* utf8;
  } iso[] = {
      {"ISO-8859-5", "\xB0\xD0", "\xD0\x90\xD0\xB0"},  // Cyrillic A, a
      {"ISO-8859-7", "\xB6", "\xCE\x86"},                  // Greek Alpha with tonos
      {"ISO-8859-2", "\xA9", "\xC5\xA0"},                  // S with caron
  };
  for (const auto& c : iso) {
    qvDomDocument doc = FromText(std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?><r>" + c.bytes + "</r>");
    EXPECT_EQ(S(doc.getDocumentElement().getFirstChild().getNodeValue()), c.utf8) << c.encoding;
  }
}

// expat takes U+00AA as a letter that may begin a name; XML does not, nor does xmllint:
// an element or attribute so named is a document that is not well-formed (error 4, at the
// tag), not a name the model refuses later.
TEST(DomLoad, NamesExpatTakesButXmlDoesNotAreNotWellFormed) {
  const std::string latin1 = "<?xml version=\"\" encoding=\"ISO-8859-1\"?>";
  const std::string cases[] = {
      latin1 + "<m \xAA=\"\">",  // the fuzzer's 48 bytes
      latin1 + "<m \xAA=\"\"/>",
      latin1 + "<\xAA/>",
      "<r><m a=\"1\" b\xC2\xAA=\"2\" \xC2\xAA=\"3\"/></r>",
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string path = testing::TempDir() + "/name" + std::to_string(i) + ".xml";
    std::ofstream(path, std::ios::binary) << cases[i];
    int lintTakesIt = 1;
    Shell("xmllint --noout " + path + " 2>/dev/null", &lintTakesIt);
    EXPECT_FALSE(lintTakesIt) << "case " << i;
    try {
      FromText(cases[i]);
      ADD_FAILURE() << "case " << i << " loaded";
    } catch (const qvExFull& e) {
      EXPECT_EQ(e.FirstResId(), 30308) << "case " << i;
      EXPECT_NE(S(e[0].Text()).find("XML error 4 "), std::string::npos) << "case " << i << ": " << S(e[0].Text());
    }
    std::remove(path.c_str());
  }
}

TEST(DomLoad, MalformedGivesXmllintsLine) {
  try {
    qvDomDocument::load(U((kData + "/malformed.xml").c_str()), 0);
    FAIL() << "loaded";
  } catch (const qvExFull& e) {
    EXPECT_EQ(e.FirstResId(), 30308);
    int ok = 0;
    const std::string lint = Shell("xmllint --noout " + kData + "/malformed.xml 2>&1", &ok);
    const size_t colon = lint.find(".xml:");
    ASSERT_NE(colon, std::string::npos) << lint;
    EXPECT_EQ(ErrorLine(e), std::stoi(lint.substr(colon + 5)));
  }
}

TEST(DomSave, ThreeLayouts) {
  qvDomDocument doc = FromText("<r a='1'><e/><t>x</t><u><v/></u></r>");
  struct Case {
    qvDomDocument::qvNodeDisplayFmt fmt;
    const char* want;
  } cases[] = {
      {qvDomDocument::kRaw, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"1\"><e/><t>x</t><u><v/></u></r>"},
      {qvDomDocument::kSimple,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"\n?><r a=\"1\"\n><e\n/><t\n>x</t\n><u\n><v\n/></u\n></r\n>"},
      {qvDomDocument::kPretty,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a=\"1\">\n   <e/>\n   <t>x</t>\n   <u>\n      <v/>\n   </u>\n</r>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Saved(doc, qvDomNode(), c.fmt), c.want) << c.fmt;
}

TEST(DomSave, EscapingAndWellFormedValues) {
  qvDomDocument doc = qvDomDocument::createDocument();
  qvDomElement r = doc.createElementNS(U(""), U("r"));
  doc.appendChild(r);
  struct Case {
    std::function<void()> build;
    const char* want;
  } cases[] = {
      {[&] { r.appendChild(doc.createTextNode(U("\"&'<>\r"))); }, "<r>&quot;&amp;&apos;&lt;&gt;&#13;</r>"},
      {[&] { r.setAttributeNS(U(""), U("a"), U("\t\n\r<")); }, "<r a=\"&#9;&#10;&#13;&lt;\"/>"},
      {[&] { r.appendChild(doc.createCDATASection(U("a]]>b\r"))); }, "<r><![CDATA[a]]]]><![CDATA[>b]]>&#13;<![CDATA[]]></r>"},
      {[&] { r.appendChild(doc.createComment(U("a--b-"))); }, "<r><!--a- -b- --></r>"},
      {[&] { r.appendChild(doc.createProcessingInstruction(U("p"), U("x?>y"))); }, "<r><?p x? >y?></r>"},
      {[&] { r.appendChild(doc.createTextNode(qvString(u"a\x01" "b\xFFFE"))); }, "<r>a\xEF\xBF\xBD" "b\xEF\xBF\xBD</r>"},
  };
  for (const Case& c : cases) {
    while (r.hasChildNodes()) r.removeChild(r.getFirstChild());
    if (r.hasAttributeNS(U(""), U("a"))) r.removeAttributeNS(U(""), U("a"));
    c.build();
    EXPECT_EQ(Saved(doc, r, qvDomDocument::kRaw).substr(38), c.want);
  }
}

TEST(DomSave, NamespaceDeclarations) {
  qvDomDocument doc = qvDomDocument::createDocument();
  qvDomElement outer = doc.createElementNS(U("urn:p"), U("p:o"));
  qvDomElement inner = doc.createElementNS(U("urn:p"), U("p:i"));
  doc.appendChild(outer);
  outer.appendChild(inner);
  inner.setAttributeNS(U("urn:q"), U("q:a"), U("1"));
  EXPECT_EQ(Saved(doc, qvDomNode(), qvDomDocument::kRaw).substr(38),
            "<p:o xmlns:p=\"urn:p\" ><p:i  xmlns:q=\"urn:q\" q:a=\"1\"/></p:o>");
  // A subtree gets the declarations its prefixes need even when an ancestor has them.
  EXPECT_EQ(Saved(doc, inner, qvDomDocument::kRaw).substr(38), "<p:i xmlns:p=\"urn:p\"   xmlns:q=\"urn:q\" q:a=\"1\"/>");
  // A tree that declares the prefix itself gets no second declaration.
  qvDomDocument loaded = FromText("<p:o xmlns:p='urn:p'><p:i/></p:o>");
  EXPECT_EQ(Saved(loaded, qvDomNode(), qvDomDocument::kRaw).substr(38), "<p:o xmlns:p=\"urn:p\"><p:i/></p:o>");
}

// Each corpus document saved raw and simple reads back to the same canonical form. (Where
// two prefixes name one URI the loader gives elements the one declared last, so the corpus
// binds each prefix of its elements to a URI of its own.)
TEST(DomSave, CorpusKeepsCanonicalForm) {
  const std::string dir = TempDir("corpus");
  for (const char* name : {"namespaces.xml", "attributes.xml", "content.xml", "latin1.xml", "cp1251.xml", "utf16.xml"}) {
    const std::string src = kData + "/" + name;
    const std::string want = Shell("xmllint --c14n " + src);
    ASSERT_FALSE(want.empty()) << name;
    qvDomDocument doc = qvDomDocument::load(U(src.c_str()), 0);
    for (auto fmt : {qvDomDocument::kRaw, qvDomDocument::kSimple}) {
      const std::string out = dir + "/" + name;
      doc.saveAs(U(out.c_str()), U("UTF-8"), qvDomNode(), fmt);
      EXPECT_EQ(Shell("xmllint --c14n " + out), want) << name << " format " << fmt;
    }
  }
  fs::remove_all(dir);
}

TEST(DomSave, RandomTextsRoundTrip) {
  std::mt19937 rng(7);
  const char16_t pieces[][4] = {u"\t", u"\r", u"\n", u"]]>", u"--", u"a", u"<", u"&", u"\xD83D\xDE00", u"\"", u"?>", u" "};
  const std::string dir = TempDir("random");
  for (int round = 0; round < 40; ++round) {
    qvString text;
    for (int i = 0; i < 12; ++i) text += qvString(pieces[rng() % std::size(pieces)]);
    qvDomDocument doc = qvDomDocument::createDocument();
    qvDomElement r = doc.createElementNS(U(""), U("r"));
    doc.appendChild(r);
    r.setAttributeNS(U(""), U("a"), text);
    r.appendChild(doc.createTextNode(text));
    r.appendChild(doc.createElementNS(U(""), U("sep")));
    r.appendChild(doc.createCDATASection(text));
    r.appendChild(doc.createComment(text));
    const std::string out = dir + "/r.xml";
    doc.saveAs(U(out.c_str()), U("UTF-8"), qvDomNode(), qvDomDocument::kRaw);
    int ok = 0;
    Shell("xmllint --noout " + out + " 2>&1", &ok);
    ASSERT_TRUE(ok) << ReadBytes(out);
    qvDomDocument back = qvDomDocument::load(U(out.c_str()), 0);
    qvDomElement br = back.getDocumentElement();
    EXPECT_TRUE(SameText(br.getAttributeNS(U(""), U("a")), text));
    EXPECT_TRUE(SameText(br.getFirstChild().getNodeValue(), text));
    // A CDATA value comes back split where it held "]]>" or a carriage return.
    qvString cdata;
    for (qvDomNode n = br.getFirstChild().getNextSibling().getNextSibling();
         !n.isNull() && n.getNodeType() != qvDomNode::COMMENT_NODE; n = n.getNextSibling())
      cdata += n.getNodeValue();
    EXPECT_TRUE(SameText(cdata, text));
  }
  fs::remove_all(dir);
}

TEST(DomLoad, RefusalsAndLimits) {
  const std::string dir = TempDir("refusals");
  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(dir + "/ext.xml") << "<!DOCTYPE r [<!ENTITY e SYSTEM 'pipe'>]><r>&e;</r>";
  EXPECT_EQ(DomRaised([&] { qvDomDocument::load(U((dir + "/ext.xml").c_str()), 0); }), std::vector<int>{30308});
  // Nobody opened the FIFO: a writer that does not block finds no reader.
  EXPECT_LT(open(fifo.c_str(), O_WRONLY | O_NONBLOCK), 0);
  EXPECT_EQ(DomRaised([&] { qvDomDocument::load(U((kData + "/laughs.xml").c_str()), 0); }), std::vector<int>{30308});
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  EXPECT_EQ(DomRaised([&] { FromText(deep); }), std::vector<int>{30308});
  std::ofstream(dir + "/sheet.xml") << "<?xml-stylesheet type='text/xsl' href='../outside.xsl'?><r/>";
  EXPECT_EQ(DomRaised([&] { qvDomDocument::load(U((dir + "/sheet.xml").c_str()), 1); }), std::vector<int>{30408});
  fs::remove_all(dir);
}

// Entities that multiply text stop the load once the expanded text passes a few hundred KiB
// (not hundreds of MB); an incremental load keeps what was built before the error, which
// shows how far the expansion went. A large document that uses entities plainly loads.
TEST(DomLoad, EntityExpansionStopsEarly) {
  const std::string laughs = ReadBytes(kData + "/laughs.xml");
  qvFixedMemoryStreamFile in(laughs.data(), static_cast<uint32_t>(laughs.size()));
  qvDomDocument doc = qvDomDocument::createDocument(in);
  try {
    while (!doc.loadToNextElement(nullptr).isNull()) {
    }
    FAIL() << "the expansion was not stopped";
  } catch (const qvExFull& e) {
    EXPECT_EQ(e.FirstResId(), 30308);
    const std::string text = S(const_cast<qvExFull&>(e)[0].Text());
    EXPECT_NE(text.find("amplification"), std::string::npos) << text;
    EXPECT_NE(text.find("XML error 43 "), std::string::npos) << text;
  }
  size_t expanded = 0;
  for (qvDomNode t = doc.getDocumentElement().getFirstChild(); !t.isNull(); t = t.getNextSibling())
    expanded += t.getNodeValue().Length();
  EXPECT_GT(expanded, 0u);
  EXPECT_LE(expanded, qvDomParseHandler::kAmplificationThreshold);

  std::string plain = "<!DOCTYPE r [<!ENTITY co \"Company and Co.\">]><r>";
  for (int i = 0; i < 20000; ++i) plain += "<i n='" + std::to_string(i) + "'>&co; item text</i>";
  plain += "</r>";
  EXPECT_EQ(FromText(plain).getDocumentElement().getChildNodes().getLength(), 20000u);
}

TEST(DomLoad, IncrementalAnswersEveryElementInOrder) {
  // A data file of records well past one block, each released once it is answered.
  std::string xml = "<data>";
  for (int i = 0; i < 3000; ++i) xml += "<rec n='" + std::to_string(i) + "'><f>v</f></rec>";
  xml += "</data>";
  qvFixedMemoryStreamFile in(xml.data(), static_cast<uint32_t>(xml.size()));
  qvDomDocument doc = qvDomDocument::createDocument(in);
  EXPECT_TRUE(doc.isIncrementalLoad());
  unsigned depth = 0;
  int recs = 0, fields = 0;
  qvDomElement pendingRelease;
  for (qvDomElement e = doc.loadToNextElement(&depth); !e.isNull(); e = doc.loadToNextElement(&depth)) {
    const std::string name = S(e.getNodeName());
    if (name == "data") {
      EXPECT_EQ(depth, 1u);
    }
    if (name == "rec") {
      EXPECT_EQ(depth, 2u);
      EXPECT_EQ(S(e.getAttributeNS(U(""), U("n"))), std::to_string(recs));
      ++recs;
      if (!pendingRelease.isNull()) doc.getDocumentElement().removeChild(pendingRelease);
      pendingRelease = e;
    }
    if (name == "f") {
      EXPECT_EQ(depth, 3u);
      ++fields;
    }
  }
  EXPECT_EQ(recs, 3000);
  EXPECT_EQ(fields, 3000);
  EXPECT_LE(doc.getDocumentElement().getChildNodes().getLength(), 1u);
  EXPECT_FALSE(qvDomDocument::createDocument().isIncrementalLoad());
}

TEST(DomSave, StreamedWriteEqualsOneSave) {
  auto build = [](qvDomDocument doc, qvDomElement list, int from, int to) {
    for (int i = from; i < to; ++i) {
      qvDomElement item = doc.createElementNS(U(""), U("item"));
      item.setAttributeNS(U(""), U("n"), U(std::to_string(i).c_str()));
      list.appendChild(item);
    }
  };
  qvDomDocument whole = FromText("<r><head/><list/></r>");
  build(whole, qvDomElement(qvObjWrap(whole.getDocumentElement().getLastChild())), 0, 30);
  const std::string want = Saved(whole, qvDomNode(), qvDomDocument::kRaw);

  qvDomDocument doc = FromText("<r><head/><list/></r>");
  qvDomElement list(qvObjWrap(doc.getDocumentElement().getLastChild()));
  qvMemoryStreamFile out;
  out.CharConverter(qvDomParseHandler::gpoExpatConverter());
  doc.startWriteInternal(list, &out, qvDomDocument::kRaw);
  EXPECT_EQ(DomRaised([&] { doc.startWriteInternal(list, &out, qvDomDocument::kRaw); }), std::vector<int>{30410});
  EXPECT_EQ(DomRaised([&] { doc.getDocumentElement().appendChild(doc.createElementNS(U(""), U("x"))); }),
            std::vector<int>{30410});
  EXPECT_EQ(DomRaised([&] { Saved(doc, qvDomNode(), qvDomDocument::kRaw); }), std::vector<int>{30410});
  for (int step = 0; step < 3; ++step) {
    build(doc, list, step * 10, step * 10 + 10);
    doc.flushWrite();
    EXPECT_FALSE(list.hasChildNodes());
  }
  doc.stopWrite();
  EXPECT_EQ(std::string(static_cast<const char*>(out), out.Length()), want);
}

TEST(DomSave, ExternalStreamedWrite) {
  qvDomDocument doc = FromText("<r><list/></r>");
  qvDomElement list(qvObjWrap(doc.getDocumentElement().getFirstChild()));
  qvMemoryStreamFile docOut, content;
  docOut.CharConverter(qvDomParseHandler::gpoExpatConverter());
  content.CharConverter(qvDomParseHandler::gpoExpatConverter());
  doc.startWriteExternal(list, &docOut, U("body"), &content, qvDomDocument::kRaw);
  list.appendChild(doc.createElementNS(U(""), U("i")));
  doc.flushWrite();
  list.appendChild(doc.createElementNS(U(""), U("j")));
  doc.stopWrite();
  EXPECT_EQ(std::string(static_cast<const char*>(docOut), docOut.Length()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE r [ <!ENTITY body SYSTEM \"\"> ]><r><list>&body;</list></r>");
  EXPECT_EQ(std::string(static_cast<const char*>(content), content.Length()), "<i/><j/>");
}

TEST(DomSave, SaveAsReplacesTheFileOnlyWhenDone) {
  const std::string dir = TempDir("saveas");
  const std::string target = dir + "/out.xml";
  std::ofstream(target) << "old";
  qvDomDocument doc = FromText("<r>é</r>");
  doc.saveAs(U(target.c_str()), U("ISO-8859-1"), qvDomNode(), qvDomDocument::kPretty);
  EXPECT_EQ(ReadBytes(target), "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<r>\xE9</r>");
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) (void)e, ++files;
  EXPECT_EQ(files, 1);
  fs::remove_all(dir);
}

// A save by name writes a hidden temporary file beside the target: its errors name the file
// the caller asked for, never the temporary, and neither file is left behind. UTF-16 cannot
// be written to a file opened as text (16661); a write past the file size limit fails
// (16648, which names no file of its own).
TEST(DomSave, SaveAsErrorNamesTheTarget) {
  struct Case {
    const char* encoding;
    rlim_t sizeLimit;  // 0: none
    int id;
  };
  const Case cases[] = {{"UTF-16", 0, 16661}, {"UTF-8", 4096, 16648}};
  const std::string dir = TempDir("failing");
  const std::string target = dir + "/out.xml";
  std::string xml = "<r>";
  for (int i = 0; i < 2000; ++i) xml += "<i n='" + std::to_string(i) + "'/>";
  qvDomDocument doc = FromText(xml + "</r>");
  for (size_t i = 0; i < std::size(cases); ++i) {
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    if (cases[i].sizeLimit) small.rlim_cur = cases[i].sizeLimit;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string all;
    try {
      doc.saveAs(U(target.c_str()), U(cases[i].encoding), qvDomNode(), qvDomDocument::kRaw);
      ADD_FAILURE() << "case " << i << " saved";
    } catch (qvExFull& e) {
      EXPECT_TRUE(e.HasResId(static_cast<uint16_t>(cases[i].id))) << "case " << i;
      std::unique_ptr<qvString> text(e.String());
      all = S(*text);
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_NE(all.find("The file is " + target + "."), std::string::npos) << "case " << i << ": " << all;
    EXPECT_EQ(all.find("/.out.xml."), std::string::npos) << "case " << i << ": " << all;
    EXPECT_TRUE(fs::is_empty(dir)) << "case " << i;
  }
  fs::remove_all(dir);
}

}  // namespace
