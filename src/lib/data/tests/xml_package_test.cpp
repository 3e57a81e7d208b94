// XML data packages: the package written line by line, the tree read from packages and
// bare documents, nesting errors, the embedded data string, and the conversion of the
// built qvdata checked with xmllint.
#include <gtest/gtest.h>

#include <cstdlib>

#include "lib/data/tests/data_test_support.h"

namespace {

// The tree below node: "type name=value" for fields ("@" marks an XML attribute), "type
// name{...}" for interior nodes, "#comment", joined by blanks.
std::string Tree(qvDataNode* node) {
  // A null node, or one that is not an interior node, fails the cast and gives an empty string.
  // Recursion ends there, and a record or section without children prints as empty braces.
  std::string out;
  auto* interior = dynamic_cast<qvIntDataNode*>(node);
  if (!interior) return out;
  qvDataNodeIter it(interior);
  for (qvDataNode* n = it.First(); n; n = it.Next()) {
    // The blank goes in front of every node but the first, so the expected strings in the tests
    // have none at either end.
    if (!out.empty()) out += " ";
    switch (n->Type()) {
      // Fields and globals share one branch because both are read through qvDataFieldNode. Only
      // the letter in front, F or G, tells them apart.
      case qvDataType::kField:
      case qvDataType::kGlobal: {
        auto* f = static_cast<qvDataFieldNode*>(n);
        out += std::string(n->Type() == qvDataType::kGlobal ? "G " : "F ") + (f->IsXMLAttribute() ? "@" : "") +
               S(f->FieldName()) + "=" + S(f->FieldData());
        // A comment inside a field sticks to its value without a blank: `<f>v<!--of f--></f>`
        // prints as "F f=v#of f". A comment node of its own stands apart, as in "#note F f=v".
        if (!f->Comment().IsEmpty()) out += "#" + S(f->Comment());
        break;
      }
      case qvDataType::kComment: out += "#" + S(static_cast<qvDataComment*>(n)->CommentText()); break;
      case qvDataType::kForm: out += "form " + S(static_cast<qvDataForm*>(n)->FormName()); break;
      case qvDataType::kTrans: out += "R " + S(n->Name()) + "{" + Tree(n) + "}"; break;
      case qvDataType::kSect: out += "S " + S(n->Name()) + "{" + Tree(n) + "}"; break;
      // A type without a branch prints as its decimal number, and nothing below it is shown. The
      // embedded data string test relies on this: its 20495 is node type 0x500f.
      default: out += std::to_string(n->Type()); break;
    }
  }
  return out;
}

// Parses xml as a data file and prints its tree. The type and the string are both taken while the
// file object is alive, so the result does not depend on it afterwards. Pass null for type where
// only the tree matters.
std::string Read(const std::string& xml, qvDataFileType* type = nullptr) {
  qvString text = U(xml);
  qvDataFile file(text, 0, nullptr);
  if (type) *type = file.DataSet()->FileType();
  return Tree(file.DataSet());
}

// Serves in both directions: as the exact text the writer must give and as input for the reader. A
// change in the written layout therefore has to be made here too, down to the line ends.
const char* const kPackage6 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<?kivo generator=\"ZB46\"?>\n"
    "<kpf:KPF xmlns:kpf=\"http://www.vorlane.com/schema/xml-package\">\n"
    "<kpf:Package>\n"
    "<kpf:Resource Location=\"order.mdf\">\n"
    "<kpf:Link ContentType=\"application/x-vorlane-mdf\"/>\n"
    "</kpf:Resource>\n"
    "<kpf:Resource Location=\"default.xml\">\n"
    "<kpf:Content ContentType=\"text/xml\" Location=\"default.xml\">\n"
    "<kivo:Data xmlns:kivo=\"http://ns.vorlane.com/schema/kivo-data/1.0/\">\n"
    "<kivo:DataGroup>\n"
    "<name>A&amp;B</name>\n"
    "</kivo:DataGroup>\n"
    "</kivo:Data>\n"
    "</kpf:Content>\n"
    "</kpf:Resource>\n"
    "</kpf:Package>\n"
    "</kpf:KPF>\n";

// Writes one form and one global as both XML types, then reads the packages back. Type 6 is
// compared whole, type 7 only in its head, where the generator text differs. Reading must tell the
// two types apart again.
TEST(DataXml, PackageWrittenLineByLine) {
  const std::string data = "^form order.mdf\n^global name\nA&B\n";
  EXPECT_EQ(Rewritten(data, kDataFileXML), kPackage6);
  const std::string seven = Rewritten(data, kDataFileXMLOneSubform);
  // Cuts the text before the root element. Were the root missing, find would return npos, substr
  // would give the whole text and the comparison would fail.
  EXPECT_EQ(seven.substr(0, seven.find("<kpf:KPF")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<?kivo generator=\"ZB47V250_01\"?>\n");
  // Starts as a type neither package has, so the check below passes only if Read has set it.
  qvDataFileType type = kDataFileImplicit;
  EXPECT_EQ(Read(kPackage6, &type), "form order.mdf R 1{G name=A&B}");
  EXPECT_EQ(type, kDataFileXML);
  Read(seven, &type);
  EXPECT_EQ(type, kDataFileXMLOneSubform);
}

// The content type follows the extension whatever its case: "order.VTP" gives the vtp type.
// Another extension, or none, gives the general form type. The name "a&b.mdf" also shows that an
// ampersand survives writing and reading.
TEST(DataXml, FormContentTypeByExtension) {
  struct Case {
    const char* form;
    const char* type;
  } cases[] = {
      {"order.mdf", "application/x-vorlane-mdf"},
      {"order.VTP", "application/x-vorlane-vtp"},
      {"order.pdf", "application/x-vorlane-form"},
      {"order", "application/x-vorlane-form"},
      {"a&b.mdf", "application/x-vorlane-mdf"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The tree starts with "form " and the name, so the check below compares 5 characters plus the
    // name's length and ignores the record that follows.
    const std::string xml = Rewritten(std::string("^form ") + cases[i].form + "\n^field f\nv\n", kDataFileXML);
    EXPECT_NE(xml.find(std::string("<kpf:Link ContentType=\"") + cases[i].type + "\"/>"), std::string::npos)
        << "case " << i << "\n" << xml;
    // The form's name comes back as written.
    EXPECT_EQ(Read(xml).substr(0, 5 + std::strlen(cases[i].form)), std::string("form ") + cases[i].form) << "case " << i;
  }
}

// Directly under a DataGroup, an element with only text becomes a global; one with attributes or
// child elements becomes a section whose attributes and text elements are fields. A record's
// globals come before its sections even when read later: QV_PAGE_9 stands last in its group but
// first in the tree. Character reference 1114112 is 0x110000, one past the last Unicode code
// point, and reads as "?", as 0 does.
TEST(DataXml, ElementsBecomeRecordsSectionsFieldsAndGlobals) {
  struct Case {
    const char* xml;
    const char* tree;
  } cases[] = {
      {"<kivo:Data><kivo:DataGroup><a>1</a></kivo:DataGroup><kivo:DataGroup><a>2</a></kivo:DataGroup></kivo:Data>",
       "R 1{G a=1} R 1{G a=2}"},
      {"<kivo:Data><kivo:DataGroup><s x=\"1\" y=\"&lt;\"><f>v w</f></s></kivo:DataGroup></kivo:Data>",
       "R 1{S s{F @x=1 F @y=< F f=v w}}"},
      {"<d><kivo:DataGroup><QV_PAGE_1><g>2</g></QV_PAGE_1><QV_PAGE_A><h>3</h></QV_PAGE_A><QV_PAGE_9>t</QV_PAGE_9>"
       "</kivo:DataGroup></d>",
       "R 1{G QV_PAGE_9=t S 1{F g=2} S QV_PAGE_A{F h=3}}"},
      {"<d><kivo:DataGroup><s a=\"1\"><!--note--><f>v<!--of f--></f></s></kivo:DataGroup><!--end--></d>",
       "#end R 1{S s{F @a=1 #note F f=v#of f}}"},
      {"<d><kivo:DataGroup><?vorlane ^Dat ^Page 2?><f>1</f><?vorlane ^Dat ^Page 3?><g>2</g></kivo:DataGroup></d>",
       "R 1{S 2{F f=1} S 3{F g=2}}"},
      // A page section still open ends with its record.
      {"<d><kivo:DataGroup><?vorlane ^Dat ^Page 2?><f>1</f></kivo:DataGroup><kivo:DataGroup><g>2</g></kivo:DataGroup></d>",
       "R 1{S 2{F f=1}} R 1{G g=2}"},
      {"<d><kivo:DataGroup><s a=\"1\"><m><kivo:Markup>x <b>y</b></kivo:Markup></m></s></kivo:DataGroup></d>",
       "R 1{S s{F @a=1 F m=<kivo:Markup>x <b>y</b></kivo:Markup>}}"},
      {"<d><kivo:DataGroup><a>&#x1F600;|&#1114112;|&#0;|&apos;|&x;</a></kivo:DataGroup></d>",
       "R 1{G a=\xF0\x9F\x98\x80|?|?|'|&x;}"},
      // CDATA sections are text as they stand, alone, beside text and one after another;
      // one without its end is text.
      {"<d><kivo:DataGroup><a><![CDATA[MÃ¼ller & SÃ¶hne <GmbH>]]></a></kivo:DataGroup></d>",
       "R 1{G a=MÃ¼ller & SÃ¶hne <GmbH>}"},
      {"<d><kivo:DataGroup><s x=\"1\"><f>a &amp; <![CDATA[<b>&amp;]]> &lt;c&gt;<![CDATA[]]]]><![CDATA[>]]></f></s>"
       "</kivo:DataGroup></d>",
       "R 1{S s{F @x=1 F f=a & <b>&amp; <c>]]>}}"},
      {"<d><kivo:DataGroup><a>\n  <![CDATA[x\ny]]>\n</a><b><![CDATA[</b></kivo:DataGroup></d>",
       "R 1{G a=\n  x\ny\n G b=<![CDATA[}"},
      // A package whose first token is a comment is read as a bare document.
      {"<!--x--><KPF><Package><Resource Location=\"f.mdf\"><Link ContentType=\"application/x-vorlane-mdf\"/>"
       "</Resource></Package></KPF>",
       "#x R 1{S Package{S Resource{F @Location=f.mdf S Link{F @ContentType=application/x-vorlane-mdf}}}}"},
      {"<KPF><Package><Resource Location=\"f.mdf\"><Link ContentType=\"application/x-vorlane-mdf\"/></Resource>"
       "<Resource Location=\"default.xml\"><Content ContentType=\"text/xml\"><d><kivo:DataGroup><a>1</a>"
       "</kivo:DataGroup></d></Content></Resource></Package></KPF>",
       "form f.mdf R 1{G a=1}"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Read(cases[i].xml), cases[i].tree) << "case " << i;
}

TEST(DataXml, NestingErrors) {
  struct Case {
    const char* xml;
    // The one message the parse must raise; 0 means none at all.
    int message;
  } cases[] = {
      {"<?xml version=\"1.0\"?>text<d><kivo:DataGroup><a>1</a></kivo:DataGroup></d>", 20553},
      {"  \n<d><kivo:DataGroup><a>1</a></kivo:DataGroup></d>", 0},
      {"<d><kivo:DataGroup><a>1</a></b></kivo:DataGroup></d>", 20553},
      {"<d><kivo:DataGroup><a>1</a>", 20553},
      {"<d><kivo:DataGroup><kivo:Markup>x</kivo:Markup></kivo:DataGroup></d>", 20553},
      {"<d><kivo:DataGroup><a>1</a></kivo:DataGroup></d><unterminated", 0},
      // A document type is no element: it stands outside every element, and nothing of it is read.
      {"<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><d><kivo:DataGroup><a>&x;</a></kivo:DataGroup></d>",
       20499},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE d>\n<d><kivo:DataGroup><a>1</a></kivo:DataGroup></d>", 20499},
      // Declared encodings: read in theirs, refused when no code page answers to the name.
      {"<?xml version=\"1.0\" encoding=\"x-none\"?><d><kivo:DataGroup><a>1</a></kivo:DataGroup></d>", 20498},
      {"<?xml version='1.0' encoding = 'iso-8859-15' ?><d><kivo:DataGroup><a>1</a></kivo:DataGroup></d>", 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvString text = U(cases[i].xml);
    // The constructor does the parsing, so it has to run inside the lambda for its messages to be
    // collected.
    const std::vector<int> raised = RaisedIds([&] { qvDataFile file(text, 0, nullptr); });
    // Comparing the whole list also catches a second message raised after the expected one.
    EXPECT_EQ(raised, cases[i].message ? std::vector<int>{cases[i].message} : std::vector<int>{}) << "case " << i;
  }
}

// Attributes and plain values are escaped again on writing, while the content of a Markup element
// keeps its tags as they are. The namespace "u" of the input is replaced, but the version
// attribute stays.
TEST(DataXml, MarkupValuesAndAttributesWriteBack) {
  const std::string xml =
      "<kivo:Data xmlns:kivo=\"u\" version=\"2\"><kivo:DataGroup><s a=\"1 &amp; 2\"><m><kivo:Markup>x <b>y</b>"
      "</kivo:Markup></m><f>&#233;</f></s></kivo:DataGroup></kivo:Data>";
  qvString text = U(xml);
  qvDataFile file(text, 0, nullptr);
  qvString out;
  file.DataFileAsString(out, kDataFileXML);
  // The data element keeps its attributes, its namespace is the forms data namespace.
  EXPECT_NE(S(out).find("<kivo:Data version=\"2\" xmlns:kivo=\"http://ns.vorlane.com/schema/kivo-data/1.0/\">\n"),
            std::string::npos)
      << S(out);
  EXPECT_NE(S(out).find("<s a=\"1 &amp; 2\">\n<m><kivo:Markup>x <b>y</b></kivo:Markup></m>\n<f>&#233;</f>\n</s>"),
            std::string::npos)
      << S(out);
  // The namespace differs between the two texts but is no part of the tree, so the trees can be
  // compared directly.
  EXPECT_EQ(Read(S(out)), Read(xml));
}

TEST(DataXml, EmbeddedDataStringIsParsedFromATemporaryFile) {
  TempDir dir;
  const char* old = std::getenv("TMPDIR");
  // Copied before setenv runs, because the pointer from getenv may no longer be valid after the
  // environment changes. Later, old is only tested for null.
  const std::string saved = old ? old : "";
  // Points temporary files at a directory of this test's own, so that one left behind shows up in
  // the listing.
  setenv("TMPDIR", dir.path().c_str(), 1);
  // The value is escaped HTML: "1 &amp; 2" must arrive as "1 & 2", and the blanks after z must be
  // gone.
  qvString text = U("<html><body><PARAM NAME=\"DataString\" VALUE=\"^field a\n1 &amp; 2\n^field b\nz  \"></body></html>");
  std::string tree;
  {
    qvDataFile file(text, 0, nullptr);
    tree = Tree(file.DataSet());
  }
  // Listed only after the block has destroyed the file object, so whatever that object removes at
  // its end is already gone.
  const std::string left = Shell("ls -A '" + dir.path() + "'");
  // Other tests in this process read the same environment. A variable that was not set is removed
  // again, not left as an empty string.
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  // The stream is read as a data file is: in the symbol set of data files (0x500f first).
  EXPECT_EQ(tree, "20495 R {S 1{F a=1 & 2 F b=z}}");
  EXPECT_EQ(left, "");
}

// Converts a package of two records to both XML types and lets xmllint judge the result
// independently of the library's own reader. The type 6 output is then converted to type 1, and
// its fields are compared with those of the input.
TEST(DataXml, ConvertedByQvdataPassesXmllint) {
  TempDir dir;
  const std::string in = dir.File("in.xml");
  WriteBytes(in,
             "<?xml version=\"1.0\"?>\n<kpf:KPF xmlns:kpf=\"p\"><kpf:Package><kpf:Resource Location=\"inv.mdf\">"
             "<kpf:Link ContentType=\"application/x-vorlane-mdf\"/></kpf:Resource><kpf:Resource Location=\"default.xml\">"
             "<kpf:Content ContentType=\"text/xml\" Location=\"default.xml\"><kivo:Data xmlns:kivo=\"k\">\n"
             "<kivo:DataGroup><company>A &amp; B</company><head ref=\"7\" shipped=\"2026-12-17\"><buyer>Rossi</buyer>"
             "<!--first--><line qty=\"2\"><partname>Bolt</partname></line></head>"
             "<?vorlane ^Dat ^Page 2?><total>10.5</total></kivo:DataGroup>\n"
             "<kivo:DataGroup><company>C</company><head ref=\"8\"><buyer>Berg</buyer></head></kivo:DataGroup>\n"
             "</kivo:Data></kpf:Content></kpf:Resource></kpf:Package></kpf:KPF>\n");
  for (int type : {6, 7}) {
    const std::string out = dir.File("out" + std::to_string(type) + ".xml");
    int ok = 0;
    Shell(Tool("qvdata") + " xml '" + in + "' '" + out + "' --type " + std::to_string(type), &ok);
    ASSERT_TRUE(ok) << type;
    Shell("xmllint --noout '" + out + "' 2>&1", &ok);
    EXPECT_TRUE(ok) << type << "\n" << ReadBytes(out);
    // The local-name() test matches the element without its prefix, since xmllint's --xpath option
    // offers no way to bind one.
    EXPECT_EQ(Shell("xmllint --xpath 'count(//*[local-name()=\"DataGroup\"])' '" + out + "'"), "2\n") << type;
    EXPECT_EQ(Shell("xmllint --xpath 'string(//*[local-name()=\"Link\"]/@ContentType)' '" + out + "'"),
              "application/x-vorlane-mdf\n");
  }
  const std::string six = dir.File("out6.xml");
  // The parentheses matter: [1] then picks the first DataGroup of the document, where without them
  // it would pick the first one under each parent.
  EXPECT_EQ(Shell("xmllint --xpath 'string((//*[local-name()=\"DataGroup\"])[1]/company)' '" + six + "'"), "A & B\n");
  EXPECT_EQ(Shell("xmllint --xpath 'string(//head[@ref=\"7\"]/line/partname)' '" + six + "'"), "Bolt\n");
  // Read back and written as type 1, the fields are those of the original.
  const std::string one = dir.File("one.dat");
  int ok = 0;
  Shell(Tool("qvdata") + " convert '" + six + "' '" + one + "' --type 1", &ok);
  ASSERT_TRUE(ok);
  // Keeps the dump lines of types 0x500a (fields) and 0x5011 (globals), then cuts the indent and
  // everything from " [" or " # " on. What remains is type, name and value, so depth and sections
  // are not compared. A test value containing " [" would be cut short.
  const auto fields = [&](const std::string& file) {
    return Shell(Tool("qvdata") + " dump '" + file + "' | grep -E '0x500a|0x5011' | sed 's/^ *//; s/ \\[.*//; s/ # .*//'");
  };
  EXPECT_EQ(fields(one), fields(in));
  // The comparison above would also hold for two empty dumps; this fixed list rules that out and
  // pins the order of the fields.
  EXPECT_EQ(fields(in),
            "0x5011 company = \"A & B\"\n0x500a ref = \"7\"\n0x500a shipped = \"2026-12-17\"\n0x500a buyer = \"Rossi\"\n"
            "0x500a qty = \"2\"\n0x500a partname = \"Bolt\"\n0x500a total = \"10.5\"\n0x5011 company = \"C\"\n"
            "0x500a ref = \"8\"\n0x500a buyer = \"Berg\"\n");
}

}  // namespace

namespace {

// A package whose data element holds `depth` nested elements, each with an attribute.
std::string DeepPackage(size_t depth) {
  std::string xml = "<?xml version=\"1.0\"?>\n<kivo:Data xmlns:kivo=\"http://ns.vorlane.com/schema/kivo-data/1.0/\">";
  // Opens every element before closing any, so depth is the true nesting. Each level adds 13
  // bytes, which makes about 2.6 MB for 200000 levels.
  for (size_t i = 0; i < depth; ++i) xml += "<a x=\"1\">";
  for (size_t i = 0; i < depth; ++i) xml += "</a>";
  return xml + "</kivo:Data>\n";
}

}  // namespace

// A package nested far deeper than any data tree is refused with a message by the front
// end, both when dumped and when converted; one within the limit still reads.
TEST(DataXml, DeepPackageIsRefusedWithAMessage) {
  TempDir dir;
  struct Case {
    size_t depth;
    const char* command;
    const char* message;  // the line qvdata prints; empty: read and the innermost field shown
  } cases[] = {
      {200000, "dump", "qvdata: 20493: The XML data nest their elements deeper than 128 levels (at <a>).\n"},
      {200000, "convert", "qvdata: 20493: The XML data nest their elements deeper than 128 levels (at <a>).\n"},
      {100, "dump", ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string in = dir.File("deep" + std::to_string(i) + ".xml");
    WriteBytes(in, DeepPackage(cases[i].depth));
    // Only convert takes an output path and a type; dump gets the input alone.
    const std::string args = std::string(cases[i].command) == "dump" ? " dump '" + in + "'" : " convert '" + in + "' '" + dir.File("out.dat") + "' --type 2";
    int ok = 0;
    // The order of the redirections counts: stderr goes to the captured output first, then stdout
    // is thrown away. The other way round, both would be lost and err would be empty.
    const std::string err = Shell(Tool("qvdata") + args + " 2>&1 >/dev/null", &ok);
    // An empty message selects the success branch, where the command must succeed and print
    // nothing on stderr.
    if (*cases[i].message) {
      EXPECT_FALSE(ok) << "case " << i;
      EXPECT_EQ(err, cases[i].message) << "case " << i;
    } else {
      EXPECT_TRUE(ok) << "case " << i << ": " << err;
      EXPECT_EQ(err, "") << "case " << i;
    }
  }
}

// Values with controls XML cannot carry (ESC and 0x01 of printer data, a 0) are written
// encoded: xmllint finds every package well-formed, and the package reads back with the
// values as they were, in a field, a global and a section's own field.
TEST(DataXml, ControlCharactersRoundTripEncoded) {
  using namespace std::string_literals;
  struct Case {
    // In the first case the literal is split after \x1b, because a hex escape takes in every hex
    // digit that follows and E is one.
    std::string data;
  } cases[] = {
      {"^form f.mdf\n^field a\nx\x1b" "E\x01y\n^field b\nplain\n"s},
      {"^global g\n\x1b(s3B\n^field z\nzero\0byte\n"s},
      {"^field n\nx\n^section s\n^field s\n\x1bown\n^field t\ntab\tok\n^endsection\n"s},
      {"^comment \x1b(s3B bold\n^field c\nv\n"s},
  };
  TempDir dir;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string in = dir.File("c.dat");
    WriteBytes(in, cases[i].data);
    // Only the indent is removed here, so whatever the dump prints after a value must match as
    // well.
    const auto fields = [](const std::string& file) {
      return Shell(Tool("qvdata") + " dump '" + file + "' | grep -E '0x500a|0x5011' | sed 's/^ *//'");
    };
    const std::string expected = fields(in);
    // Without this, a dump that fails for input and output alike would compare two empty strings
    // and pass.
    ASSERT_FALSE(expected.empty()) << "case " << i;
    for (int type : {6, 7}) {
      const std::string out = dir.File("c" + std::to_string(type) + ".xml");
      int ok = 0;
      Shell(Tool("qvdata") + " xml '" + in + "' '" + out + "' --type " + std::to_string(type), &ok);
      ASSERT_TRUE(ok) << "case " << i << " type " << type;
      // Runs before the check of ok, which it fills in. The output must be empty too, so a mere
      // warning from xmllint fails the case.
      EXPECT_EQ(Shell("xmllint --noout '" + out + "' 2>&1", &ok), "") << "case " << i << " type " << type;
      EXPECT_TRUE(ok) << "case " << i << " type " << type;
      EXPECT_EQ(fields(out), expected) << "case " << i << " type " << type;
    }
  }
  // The asterisk is not in the base64 alphabet, so the value cannot be decoded: reading must raise
  // one message.
  qvString bad = U("<d><kivo:DataGroup><a kivo:encoding=\"base64-utf16le\">eAA*</a></kivo:DataGroup></d>");
  EXPECT_EQ(RaisedIds([&] { qvDataFile file(bad, 0, nullptr); }), std::vector<int>{20495});
}
