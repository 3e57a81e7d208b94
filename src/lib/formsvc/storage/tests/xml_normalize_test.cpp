// The input normaliser: the prolog search, the declared encoding (iconv as the oracle of
// conversion), white-space trimming and base64+gzip input.
#include <gtest/gtest.h>

#include <string>

#include "lib/core/encodings.h"
#include "lib/formsvc/storage/storage_ids.h"
#include "lib/formsvc/storage/tests/storage_test_support.h"
#include "lib/formsvc/storage/xml_normalize.h"
#include "lib/platform/memory_stream.h"

namespace {

using storagetest::ReadFile;
using storagetest::Scratch;
using storagetest::Shell;
using storagetest::WriteFile;


// The literal holds no zero byte, so it needs no length, unlike the UTF-16 mark below.
const std::string kBom8 = "\xEF\xBB\xBF";
// The length is given because each character is followed by a zero byte, at which a plain C string
// would end. The 12 bytes are the two-byte mark and five two-byte characters, "<?xml".
const std::string kBom16 = std::string("\xFF\xFE<\0?\0x\0m\0l\0", 12);

// Reads until Read returns 0, so a short block does not end the loop. A block is smaller than the
// normaliser's first piece, so longer outputs take several reads.
std::string ReadAll(qvStreamFile& s) {
  std::string out;
  char block[1000];
  for (uint32_t got; (got = s.Read(block, sizeof block)) > 0;) out.append(block, got);
  return out;
}

// The document as the DOM library writes it without line breaks, to compare markup.
std::string Raw(const std::string& xml) {
  qvFixedMemoryStreamFile in(xml.data(), static_cast<uint32_t>(xml.size()));
  qvDomDocument document = qvDomDocument::load(in, 0);
  qvMemoryStreamFile out;
  document.saveAs(out, qvDomNode(), qvDomDocument::kRaw);
  // The length is taken from the stream, so a zero byte in the output would not cut the text
  // short.
  return std::string(static_cast<const char*>(out), out.Length());
}

// The one normaliser call a table row asks for. With kNone none is made, which leaves what the
// constructor and output() do by themselves.
enum Step { kLeftTrim, kToUtf8, kKeepPage, kTrimText, kRemoveBlank, kNone };

struct Result {
  std::string bytes;
  int changed = 0;
};

// Runs one step on bytes in memory and gives back the output with the changed flag. A noDecode of
// 1 goes to the constructor, which then passes base64 text through as it is.
Result Normalized(const std::string& input, Step step, int noDecode = 0) {
  qvFixedMemoryStreamFile in(input.data(), static_cast<uint32_t>(input.size()));
  XMLNormalize n(in, noDecode);
  switch (step) {
    case kLeftTrim: n.leftTrim(); break;
    case kToUtf8: n.normalizeCodePage(1); break;
    case kKeepPage: n.normalizeCodePage(0); break;
    case kTrimText: n.leftTrimPCData(); break;
    case kRemoveBlank: n.removeWhiteSpaceNodes(); break;
    case kNone: break;
  }
  // The parts of a braced list are evaluated from left to right, so the output is read to its end
  // before isChanged is asked.
  return {ReadAll(*n.output()), n.isChanged()};
}

// Whatever stands before the prolog is dropped, a UTF-8 mark included, while a UTF-16 mark at the
// start is itself the place to start and stays. With 2,046 blanks in front, "<?" are the last two
// bytes of the first 2,048 and "xml" comes in the next piece, so the search has to join the two.
TEST(XMLNormalize, LeftTrimStartsAtTheProlog) {
  const std::string decl = "<?xml version=\"1.0\"?><a/>\n";
  const struct {
    const char* name;
    std::string input, expected;
    int changed;
  } cases[] = {
      {"blanks and a line end before", " \t\r\n" + decl, decl, 1},
      {"UTF-8 byte-order mark", kBom8 + decl, decl, 1},
      {"UTF-16 byte-order mark at the start", kBom16, kBom16, 0},
      {"already at the start", decl, decl, 0},
      {"mark straddling the first block", std::string(2046, ' ') + decl, decl, 1},
      {"mark deep in the stream", std::string(5000, ' ') + decl, decl, 1},
  };
  for (const auto& c : cases) {
    const Result r = Normalized(c.input, kLeftTrim);
    EXPECT_EQ(r.bytes, c.expected) << c.name;
    EXPECT_EQ(r.changed, c.changed) << c.name;
  }
}

// The flag follows the declaration: a missing or different encoding is rewritten and gives 1,
// while "utf-8" in small letters or no declaration at all gives 0 and the same bytes back. A
// rewritten encoding gets double quotes even where the other pairs have single ones, and those
// others keep their order and quotes.
TEST(XMLNormalize, DeclaredEncodingIsRewritten) {
  const struct {
    const char* name;
    std::string input;
    Step step;
    std::string expected;
    int changed;
  } cases[] = {
      {"version only gains the encoding", "<?xml version=\"1.0\"?>\n<a/>\n", kToUtf8,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>\n", 1},
      {"a blank before ?> is kept single", "<?xml version=\"1.0\" ?>\n<a/>\n", kToUtf8,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>\n", 1},
      {"lower-case utf-8 stays", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a/>\n", kToUtf8,
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a/>\n", 0},
      {"single quotes, other page", "<?xml version='1.0' encoding='ISO-8859-1' standalone='yes'?>\n<a>\xE9</a>\n",
       kToUtf8, "<?xml version='1.0' encoding=\"UTF-8\" standalone='yes'?>\n<a>\xC3\xA9</a>\n", 1},
      {"no declaration is left alone", "<a>x</a>\n", kToUtf8, "<a>x</a>\n", 0},
      {"CR LF lines are copied with LF", "<?xml version=\"1.0\"?>\r\n<a/>\r\n<b/>\r\n", kToUtf8,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>\n<b/>\n", 1},
  };
  for (const auto& c : cases) {
    const Result r = Normalized(c.input, c.step);
    EXPECT_EQ(r.bytes, c.expected) << c.name;
    EXPECT_EQ(r.changed, c.changed) << c.name;
  }
}

// The first piece read is 2,048 bytes: a character across that offset must survive.
TEST(XMLNormalize, FirstPieceEndsOnACharacter) {
  std::string body;
  while (body.size() < 6000) body += "<v>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</v>\n";
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF8\"?>\n<a>\n";
  for (size_t pad = 0; pad < 4; ++pad) {
    const std::string input = head + std::string(pad, ' ') + body + "</a>\n";
    std::string expected = input;
    // "UTF8" without the hyphen counts as another name and is rewritten, so the expected text is
    // one byte longer than the input. The first match is the one in the declaration.
    expected.replace(expected.find("UTF8"), 4, "UTF-8");
    EXPECT_EQ(Normalized(input, kToUtf8).bytes, expected) << pad;
  }
}

// The probe program converts the file while sed and iconv build the same result independently. The
// two must agree byte for byte, so line ends and blanks count as well as the converted characters.
TEST(XMLNormalize, ConversionToUtf8AgreesWithIconv) {
  Scratch dir;
  std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<data>\n";
  // 400 records come to more than 9,000 bytes, so the conversion has to go on well past the first
  // piece. The letters above 0x7F take one byte in ISO-8859-1 and two in UTF-8.
  for (int i = 0; i < 400; ++i) latin += "  <r>caf\xE9 \xFC\xDF \xA9 " + std::to_string(i) + "</r>\n";
  latin += "</data>\n";
  WriteFile(dir.path("in.xml"), latin);
  ASSERT_EQ(Shell(storagetest::kProbe + " normalize --utf8 " + dir.path("in.xml") + " " + dir.path("out.xml")), 0);
  ASSERT_EQ(Shell("sed 's/encoding=\"ISO-8859-1\"/encoding=\"UTF-8\"/' " + dir.path("in.xml") +
                  " | iconv -f ISO-8859-1 -t UTF-8 > " + dir.path("oracle.xml")),
            0);
  EXPECT_EQ(Shell("cmp -s " + dir.path("oracle.xml") + " " + dir.path("out.xml")), 0);
  EXPECT_EQ(Shell("xmllint --noout " + dir.path("out.xml")), 0);
}

TEST(XMLNormalize, UnknownEncodingIsNamed) {
  qvExFull raised;
  try {
    // No step is called, so an unknown page is already an error of making the normaliser or
    // reading its output.
    Normalized("<?xml version=\"1.0\" encoding=\"X-NO-SUCH-PAGE\"?><a/>", kNone);
  } catch (const qvExFull& e) {
    raised = e;
  }
  ASSERT_EQ(raised.FirstResId(), kivosvc::kUnknownEncoding);
  // The message text is read after Resolve, which is why the error is copied out of the handler
  // into an object that can be changed.
  raised.Resolve();
  EXPECT_NE(std::string(static_cast<const char*>(raised[0].Text())).find("\"X-NO-SUCH-PAGE\""), std::string::npos);
}

// removeWhiteSpaceNodes drops text that is nothing but white space and leaves " x " whole.
// leftTrimPCData cuts the blanks in front of a text and keeps those inside it, so "  x y" becomes
// "x y".
TEST(XMLNormalize, WhiteSpaceInText) {
  const struct {
    const char* name;
    std::string input;
    Step step;
    std::string present, absent;
  } cases[] = {
      {"blank between elements removed", "<a><b>x</b> <c/></a>", kRemoveBlank, "<b>x</b><c/>", "</b> <c"},
      {"line end between elements removed", "<a><b>x</b>\n<c/></a>", kRemoveBlank, "<b>x</b><c/>", "</b>\n<c"},
      {"text with content kept", "<a><b> x </b></a>", kRemoveBlank, "<b> x </b>", "<b/>"},
      {"leading blanks trimmed", "<a><b>  x y</b></a>", kTrimText, "<b>x y</b>", "  x"},
      {"blanks alone become empty", "<a><b>   </b></a>", kTrimText, "<b", "   "},
  };
  for (const auto& c : cases) {
    Result r = Normalized(c.input, c.step);
    // Both sides are compared as raw DOM output, so the way the normaliser itself writes its
    // markup does not matter. The row that ends in an empty element looks just for "<b", which
    // fits either way of writing one.
    r.bytes = Raw(r.bytes);
    EXPECT_NE(r.bytes.find(c.present), std::string::npos) << c.name << ": " << r.bytes;
    EXPECT_EQ(r.bytes.find(c.absent), std::string::npos) << c.name << ": " << r.bytes;
    // The flag is 1 even for the row whose text is kept, so it does not tell whether a node was
    // removed.
    EXPECT_EQ(r.changed, 1) << c.name;
  }
  // Trimming text needs a parse, so a wrong end tag raises the error here, where the prolog steps
  // would not look at elements.
  EXPECT_EQ(storagetest::RaisedId([] { Normalized("<a><b></a>", kTrimText); }), 30308);
}

TEST(XMLNormalize, Base64GzipInputIsDecoded) {
  Scratch dir;
  const std::string doc = "<?xml version=\"1.0\"?>\n<a>x</a>\n";
  WriteFile(dir.path("doc.xml"), doc);
  // The base64 text is broken into lines of 76 characters, so the decoder must also accept line
  // ends within it.
  ASSERT_EQ(Shell("gzip -c " + dir.path("doc.xml") + " | base64 -w 76 > " + dir.path("doc.b64")), 0);
  const std::string text = ReadFile(dir.path("doc.b64"));
  EXPECT_EQ(Normalized(text, kNone).bytes, doc);
  // With noDecode set the same input comes back as the base64 text itself. Empty input gives empty
  // output and no error.
  EXPECT_EQ(Normalized(text, kNone, 1).bytes, text);
  EXPECT_EQ(Normalized("", kNone).bytes, "");
  // Opened by name, the normaliser owns the stream.
  {
    XMLNormalize byName(qvString(dir.path("doc.b64").c_str()), 0);
    EXPECT_EQ(ReadAll(*byName.output()), doc);
  }
  // RaisedId gives 0 when nothing is raised, so this accepts whichever message the failed open
  // brings.
  EXPECT_NE(storagetest::RaisedId([&] { XMLNormalize missing(qvString(dir.path("none.xml").c_str()), 0); }), 0);
  // Through the probe, with a rewrite after the decoding.
  ASSERT_EQ(Shell(storagetest::kProbe + " normalize --utf8 " + dir.path("doc.b64") + " " + dir.path("out.xml")), 0);
  // The declaration gained its encoding, which shows that the rewrite worked on the decoded
  // document and not on the base64 text.
  EXPECT_EQ(ReadFile(dir.path("out.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>x</a>\n");
}

// "<?xm" is the shortest piece of a prolog that counts: "  <?xm" is found at offset 2, while "
// <?x" gives null, written here as -1. The entry that begins with zero bytes needs its length, or
// the string would be empty.
TEST(XMLNormalize, LocatesMarksOnlyWhenWhole) {
  const struct {
    std::string bytes;
    long at;
  } cases[] = {
      {"  <?xm", 2}, {"  <?x", -1}, {std::string("\0\0\0<", 4), 0}, {std::string("a\xFE\xFF", 3), 1},
      {"\x4C\x6F\xA7\x94", 0}, {"plain text", -1},
  };
  for (const auto& c : cases) {
    const char* found = XMLNormalize::locateByteOrderMark(c.bytes.data(), static_cast<unsigned>(c.bytes.size()));
    EXPECT_EQ(found ? found - c.bytes.data() : -1, c.at) << c.bytes;
  }
}

}  // namespace
