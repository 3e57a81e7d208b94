// RTF and LibreOffice Writer: our RTF opened by LibreOffice keeps its margins, first-line
// indent, alignment, tab stops, bold and italic (queried in the flat ODT it saves), and
// RTF that LibreOffice writes from a flat ODT fixture reads as pandoc reads it, with the
// fixture's attributes; so does the RTF it writes of seven documents of the kinds real
// ones are, and our RTF of each keeps their words. LibreOffice runs headless with a
// private profile, all of a test's files in one call, killed when it runs over two minutes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "lib/core/encodings.h"
#include "lib/richtext/rtf_out.h"
#include "lib/richtext/testing/call_sink.h"
#include "lib/richtext/tests/text_fixture.h"
#include "lib/richtext/tests/tool_fixture.h"
#include "qvserver/tests/e2e/outside_tool.h"

namespace {

// An attribute name test that ignores the namespace prefix.
std::string At(const char* name, const char* value) {
  return std::string("[@*[local-name()='") + name + "']='" + value + "']";
}

TEST(RtfLibreOffice, OurRtfKeepsItsParagraphAndCharacterAttributes) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  qvTextRtfOut out;
  out.Reset();
  qvTextAttr para;
  para.Typeface(u"Arial"), para.Size(Pt(12));
  para.MarginL(qvUnitSpan(qvUnitSpan::UnitInch, 54000));  // the first line's edge, 0.75 in
  para.Special(qvUnitSpan(qvUnitSpan::UnitInch, -18000));
  para.JustifyH(qvTextAttr::JustHCenter);
  qvTextTabList tabs;
  tabs.Set(qvTextTab(qvUnitSpan(qvUnitSpan::UnitInch, 144000), qvTextTab::Right));
  para.Tabs(tabs);
  para.Weight(700);
  out.Attr(para);
  out.Text(u"bold");
  qvTextAttr italic;
  italic.Weight(400), italic.Italic(1);
  out.Attr(italic);
  out.Text(u"it");
  qvTextAttr upright;
  upright.Italic(0);
  out.Attr(upright);
  out.Text(u"\tend");
  out.Para();
  const std::string rtf = dir.path + "/ours.rtf";
  std::ofstream(rtf, std::ios::binary) << TextUtf8(out.Translation());
  const qvtest::ToolRun run = Soffice(dir, "fodt", {rtf});
  ASSERT_EQ(run.code, 0) << run.out;
  const std::string fodt = dir.path + "/out/ours.fodt";
  const std::string span = "//*[local-name()='style'][@*[local-name()='name']=//*[local-name()='span'][.='%s']/@*[local-name()='style-name']]/*[local-name()='text-properties']";
  struct Query {
    const char* what;
    std::string xpath;
  };
  const Query queries[] = {
      {"margins, first-line indent, centred",
       "//*[local-name()='paragraph-properties']" + At("margin-left", "1in") + At("text-indent", "-0.25in") + At("text-align", "center")},
      {"the right tab stop", "//*[local-name()='tab-stop']" + At("position", "2in") + At("type", "right")},
      {"bold", std::regex_replace(span, std::regex("%s"), "bold") + At("font-weight", "bold")},
      {"italic", std::regex_replace(span, std::regex("%s"), "it") + At("font-style", "italic")},
  };
  for (size_t i = 0; i < std::size(queries); ++i) {
    const qvtest::ToolRun q = qvtest::RunTool({"xmllint", "--xpath", "count(" + queries[i].xpath + ")", fodt});
    EXPECT_EQ(q.out, "1\n") << "case " << i << ": " << queries[i].what << "\n" << Slurp(fodt).substr(0, 4000);
  }
}

TEST(RtfLibreOffice, ItsRtfReadsAsPandocReadsItWithTheFixturesAttributes) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const qvtest::ToolRun run = Soffice(dir, "rtf", {std::string(QV_TEST_DATA) + "/styled.fodt"});
  ASSERT_EQ(run.code, 0) << run.out;
  const std::string rtf = dir.path + "/out/styled.rtf";
  const std::string convert = std::string(QV_BIN_DIR) + "/qvtext_convert";
  const qvtest::ToolRun plain = qvtest::RunTool({"pandoc", "-f", "rtf", "-t", "plain", "--wrap=none", rtf});
  const qvtest::ToolRun text = qvtest::RunTool({convert, "rtf", "text", rtf});
  const qvtest::ToolRun calls = qvtest::RunTool({convert, "rtf", "calls", rtf});
  ASSERT_EQ(text.code, 0) << text.out;
  EXPECT_EQ(Fold(text.out), Fold(plain.out));
  EXPECT_EQ(Fold(text.out), "First bold and italic and under right Centred \xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 "
                            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE4\xB8\xAD\xE6\x96\x87");
  struct Expect {
    const char* what;
    const char* pattern;
  };
  // LibreOffice measures tab stops from the page margin: 2 in behind a 1 in indent is 3 in.
  const Expect expected[] = {
      {"hanging indent and the right tab", "li=1080 ri=0 fi=-360 [^\\n]*tabs=[0-9]+/2@4320"},
      {"typeface and size", "face=Liberation Serif[^\\n]*\\n(Attr[^\\n]*\\n)*Text \"First \""},
      {"bold", "weight=700\\nText \"bold\""},
      {"italic", "italic=1\\nText \"italic\""},
      {"underline", "ul=2\\nText \"under\""},
      {"the tab", "Text \"\\\\t\"\\nText \"right\""},
      {"centred", "qh=2\\nText \"Centred \""},
  };
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_TRUE(std::regex_search(calls.out, std::regex(expected[i].pattern))) << "case " << i << ": " << expected[i].what << "\n"
                                                                                << calls.out;
}

// LibreOffice's RTF of a web page whose title holds a brace (it writes "\{" into the
// skipped information group) and whose text has typographic quotes, dashes, an accented
// letter and a bullet (each a \uN with a \'xx fallback): read as pandoc reads it.
TEST(RtfLibreOffice, ItsRtfOfAPageWithABraceInItsTitleReadsAsPandocReadsIt) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string html = Put(dir, "page.html",
      "<html><head><title>Plan {draft</title></head><body><p>First para</p>"
         "<p>Say \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 dash \xE2\x80\x93 caf\xC3\xA9 \xE2\x80\xA2 end</p>"
         "<p><b>Bold</b> and <u>under</u> plain</p></body></html>");
  const qvtest::ToolRun run = Soffice(dir, "rtf:Rich Text Format", {"--infilter=HTML (StarWriter)", html});
  ASSERT_EQ(run.code, 0) << run.out;
  const std::string rtf = dir.path + "/out/page.rtf";
  ASSERT_NE(Slurp(rtf).find("\\{draft"), std::string::npos) << Slurp(rtf).substr(0, 2000);
  const std::string convert = std::string(QV_BIN_DIR) + "/qvtext_convert";
  const qvtest::ToolRun plain = qvtest::RunTool({"pandoc", "-f", "rtf", "-t", "plain", "--wrap=none", rtf});
  const qvtest::ToolRun text = qvtest::RunTool({convert, "rtf", "text", rtf});
  ASSERT_EQ(text.code, 0) << text.out;
  EXPECT_EQ(Fold(text.out), Fold(plain.out));
  EXPECT_EQ(Fold(text.out), "First para Say \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 dash \xE2\x80\x93 caf\xC3\xA9 "
                            "\xE2\x80\xA2 end Bold and under plain");
}

// RTF LibreOffice writes (from a hand-written RTF) of paragraphs with tab stops of each
// kind, one without stops after them, and underlined words; passed through our reader and
// writer, and both read by LibreOffice again: the same paragraphs (its text export), the
// same tab stops in each paragraph and the same underlining (its flat ODT).
TEST(RtfLibreOffice, OurRtfOfItsRtfKeepsParagraphsTabStopsAndUnderlining) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string source = Put(dir, "source.rtf",
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\tx1440\\tqr\\tx4320 one\\tab two\\tab three\\par"
         "\\pard plain\\tab para\\par\\pard\\tqdec\\tx2880 dec\\tab 1.5\\par\\pard\\tqc\\tx2160 mid\\tab c\\par"
         "\\pard\\ul under\\ulnone  not\\par\\pard last\\par}");
  ASSERT_EQ(Soffice(dir, "rtf:Rich Text Format", {source}).code, 0);
  const std::string theirs = dir.path + "/theirs.rtf";
  ASSERT_EQ(qvtest::RunTool({"mv", dir.path + "/out/source.rtf", theirs}).code, 0);
  const qvtest::ToolRun ours = qvtest::RunTool({std::string(QV_BIN_DIR) + "/qvtext_convert", "rtf", "rtf", theirs});
  ASSERT_EQ(ours.code, 0) << ours.out;
  const std::string oursPath = Put(dir, "ours.rtf", ours.out);
  ASSERT_EQ(Soffice(dir, "fodt", {theirs, oursPath}).code, 0);
  ASSERT_EQ(Soffice(dir, "txt:Text (encoded):UTF8", {theirs, oursPath}).code, 0);
  EXPECT_EQ(Slurp(dir.path + "/out/ours.txt"), Slurp(dir.path + "/out/theirs.txt"));
  EXPECT_EQ(Fold(Slurp(dir.path + "/out/ours.txt")), "\xEF\xBB\xBF" "one two three plain para dec 1.5 mid c under not last");
  // The tab stops of the paragraph that starts with the word: "position type" each.
  const auto stops = [](const std::string& fodt, const std::string& word) {
    const qvtest::ToolRun q = qvtest::RunTool(
        {"xmllint", "--xpath",
         "//*[local-name()='style'][@*[local-name()='name']=string(//*[local-name()='p'][starts-with(.,'" + word +
             "')]/@*[local-name()='style-name'])]//*[local-name()='tab-stop']",
         fodt});
    std::string out;
    static const std::regex stop("<style:tab-stop style:position=\"([^\"]*)\"(?: style:type=\"([^\"]*)\")?");
    for (std::sregex_iterator m(q.out.begin(), q.out.end(), stop), end; m != end; ++m)
      out += (*m)[1].str() + " " + ((*m)[2].matched ? (*m)[2].str() : "left") + ";";
    return out;
  };
  const auto underlined = [](const std::string& fodt, const std::string& word) {
    const qvtest::ToolRun q = qvtest::RunTool(
        {"xmllint", "--xpath",
         "count(//*[local-name()='span'][contains(.,'" + word + "')][@*[local-name()='style-name']=//*[local-name()="
         "'style'][*[local-name()='text-properties'][@*[local-name()='text-underline-style']='solid']]/@*[local-name()"
         "='name']])",
         fodt});
    return q.out;
  };
  struct Para {
    const char* word;
    const char* stops;
  } const paras[] = {{"one", "1in left;3in right;"}, {"plain", ""}, {"dec", "2in char;"}, {"mid", "1.5in center;"},
                     {"under", ""}, {"last", ""}};
  const std::string theirsOdt = dir.path + "/out/theirs.fodt", oursOdt = dir.path + "/out/ours.fodt";
  for (const Para& p : paras) {
    EXPECT_EQ(stops(theirsOdt, p.word), p.stops) << p.word;
    EXPECT_EQ(stops(oursOdt, p.word), p.stops) << p.word << "\n" << ours.out;
  }
  for (const std::string* odt : {&theirsOdt, &oursOdt}) {
    EXPECT_EQ(underlined(*odt, "under"), "1\n") << *odt;
    EXPECT_EQ(underlined(*odt, "not"), "0\n") << *odt;
  }
}

// LibreOffice reads a run of blanks in RTF as blanks and sixth-of-an-em spaces (U+2006):
// those are white space too.
std::string SpacesAsBlanks(const std::string& text) { return std::regex_replace(text, std::regex("\xE2\x80\x86"), " "); }

// The words of a plain text in order: white space folded, the rules of pandoc's tables
// and LibreOffice's byte-order mark dropped.
std::string Words(const std::string& text) {
  std::string t = std::regex_replace(SpacesAsBlanks(text), std::regex("\xEF\xBB\xBF"), "");
  t = std::regex_replace(t, std::regex("(^|\\s)-+(?=\\s|$)"), " ");
  return Fold(t);
}

// A document LibreOffice writes as RTF with what real documents hold around their text: a
// header and a footer with a page number (section properties and destinations), a
// footnote, a table, a Japanese face and right-to-left text. Read by us it gives the words
// pandoc reads, in order, each cell ending with a tab and each row with a line end, and
// names what it left out; our RTF of it read by LibreOffice keeps the words and the face.
TEST(RtfLibreOffice, ItsRtfOfADocumentWithHeaderFooterNotesAndATableReadsAsPandocReadsIt) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string fodt = Put(dir, "doc.fodt",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
      " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
      " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
      " xmlns:fo=\"urn:oasis:names:xsl-formatting-objects:xmlns:xsl-fo-compatible:1.0\""
      " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\""
      " office:mimetype=\"application/vnd.oasis.opendocument.text\">"
      "<office:font-face-decls><style:font-face style:name=\"MS Gothic\" svg:font-family=\"&apos;\xEF\xBC\xAD\xEF\xBC\xB3 "
      "\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF&apos;\"/></office:font-face-decls>"
      "<office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"8.5in\""
      " fo:page-height=\"11in\"/><style:header-style/><style:footer-style/></style:page-layout>"
      "<style:style style:name=\"P9\" style:family=\"paragraph\"><style:text-properties style:font-name=\"MS Gothic\""
      " style:font-name-asian=\"MS Gothic\"/></style:style></office:automatic-styles>"
      "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">"
      "<style:header><text:p>Running head</text:p></style:header><style:footer><text:p>Page <text:page-number>1"
      "</text:page-number> foot</text:p></style:footer></style:master-page></office:master-styles>"
      "<office:body><office:text><text:p>Before table<text:note text:note-class=\"footnote\"><text:note-citation>1"
      "</text:note-citation><text:note-body><text:p>Note body</text:p></text:note-body></text:note> after note</text:p>"
      "<table:table table:name=\"T\"><table:table-column table:number-columns-repeated=\"3\"/>"
      "<table:table-row><table:table-cell><text:p>Item</text:p></table:table-cell><table:table-cell><text:p>Qty</text:p>"
      "</table:table-cell><table:table-cell><text:p>Price</text:p></table:table-cell></table:table-row>"
      "<table:table-row><table:table-cell><text:p>Widget alpha</text:p></table:table-cell><table:table-cell><text:p>3"
      "</text:p></table:table-cell><table:table-cell><text:p>12.50</text:p></table:table-cell></table:table-row>"
      "</table:table><text:p text:style-name=\"P9\">\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF</text:p>"
      "<text:p>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D end</text:p></office:text></office:body></office:document>");
  ASSERT_EQ(Soffice(dir, "rtf", {fodt}).code, 0);
  const std::string theirs = dir.path + "/theirs.rtf";
  ASSERT_EQ(qvtest::RunTool({"mv", dir.path + "/out/doc.rtf", theirs}).code, 0);
  const std::string convert = std::string(QV_BIN_DIR) + "/qvtext_convert";
  const qvtest::ToolRun plain = qvtest::RunTool({"pandoc", "-f", "rtf", "-t", "plain", "--wrap=none", theirs});
  const qvtest::ToolRun text = qvtest::RunTool({convert, "rtf", "text", theirs});
  ASSERT_EQ(text.code, 0) << text.out;
  const std::string message = "qvtext_convert: 18464 Left out of the rich text, which a text stream does not hold: header, footer, footnote.\n";
  const size_t at = text.out.find(message);
  ASSERT_NE(at, std::string::npos) << text.out;
  const std::string ourText = text.out.substr(0, at) + text.out.substr(at + message.size());
  const std::string words = "Before table after note Item Qty Price Widget alpha 3 12.50 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "
                            "\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D end";
  EXPECT_EQ(Words(plain.out), words) << plain.out;
  EXPECT_EQ(Words(ourText), words) << ourText;
  EXPECT_NE(ourText.find("Item\tQty\tPrice\t\nWidget alpha\t3\t12.50\t\n"), std::string::npos) << ourText;
  const qvtest::ToolRun ours = qvtest::RunTool({convert, "rtf", "rtf", theirs});
  ASSERT_EQ(ours.code, 0) << ours.out;
  const std::string oursPath = Put(dir, "ours.rtf", std::regex_replace(ours.out, std::regex("qvtext_convert: [^\n]*\n"), ""));
  ASSERT_EQ(Soffice(dir, "txt:Text (encoded):UTF8", {oursPath}).code, 0);
  ASSERT_EQ(Soffice(dir, "fodt", {oursPath}).code, 0);
  EXPECT_EQ(Words(Slurp(dir.path + "/out/ours.txt")), words);
  const qvtest::ToolRun face = qvtest::RunTool(
      {"xmllint", "--xpath", "count(//*[local-name()='font-face'][@*[local-name()='name']='\xEF\xBC\xAD\xEF\xBC\xB3 "
       "\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF'])", dir.path + "/out/ours.fodt"});
  EXPECT_EQ(face.out, "1\n") << ours.out.substr(0, 600);
}


// A flat ODT text document: head (font faces, styles, master pages) and body as given.
std::string FlatOdt(const std::string& head, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
         " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
         " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
         " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
         " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
         " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
         " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
         " office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">" +
         head + "<office:body><office:text>" + body + "</office:text></office:body></office:document>";
}

// A PNG of 4 x 4 pixels, red above and white below: 8-bit RGB rows (filter 0) in one
// stored deflate block; the CRC-32 of each chunk and the Adler-32 of the rows computed here.
std::string SmallPng() {
  const auto crc = [](const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (const char b : bytes) {
      c ^= static_cast<uint8_t>(b);
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
  };
  const auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  const auto chunk = [&](const std::string& type, const std::string& data) {
    return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc(type + data));
  };
  std::string rows;
  for (int y = 0; y < 4; ++y) {
    rows += '\0';
    for (int x = 0; x < 4; ++x) rows += y < 2 ? std::string("\xFF\x00\x00", 3) : std::string("\xFF\xFF\xFF", 3);
  }
  uint32_t a = 1, b = 0;
  for (const char ch : rows) a = (a + static_cast<uint8_t>(ch)) % 65521, b = (b + a) % 65521;
  const auto n = static_cast<uint16_t>(rows.size());
  // zlib header (deflate, 32 KB window, no dictionary), a final stored block: LEN, NLEN.
  const std::string idat = std::string("\x78\x01\x01", 3) + static_cast<char>(n & 0xFF) + static_cast<char>(n >> 8) +
                           static_cast<char>(~n & 0xFF) + static_cast<char>((~n >> 8) & 0xFF) + rows + be32((b << 16) | a);
  // 4 x 4, depth 8, colour type 2 (RGB), deflate, filter method 0, no interlace.
  return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", be32(4) + be32(4) + std::string("\x08\x02\x00\x00\x00", 5)) +
         chunk("IDAT", idat) + chunk("IEND", "");
}

// The words of a plain text as pandoc and LibreOffice show a document's: white space
// folded; the byte-order mark, the rules and bars of pandoc's tables and the bullets of
// list items ("-" in pandoc's text, the document's "•" in ours) dropped.
std::string DocumentWords(const std::string& text) {
  std::string t = std::regex_replace(SpacesAsBlanks(text), std::regex("\xEF\xBB\xBF"), "");
  t = std::regex_replace(t, std::regex("(^|\\s)(([-+|=:]+)|\xE2\x80\xA2)(?=\\s|$)"), " ");
  t = std::regex_replace(t, std::regex("(^|\\s)(([-+|=:]+)|\xE2\x80\xA2)(?=\\s|$)"), " ");  // a bar after a rule
  return Fold(t);
}

// The words of pandoc's plain text of a document, superscripts ("^(text)") and list
// labels ("1.") taken out of their marks and dropped: pandoc numbers list items itself and
// starts again at 1 after a nested list, where the document goes on (its labels are what
// we read); and it takes the superscript of the note anchors' character style for all text.
std::string Unlabelled(const std::string& words) {
  return Fold(std::regex_replace(words, std::regex("(^| )[0-9]+\\.(?= |$)"), " "));
}
std::string PandocWords(const std::string& text) {
  return Unlabelled(DocumentWords(std::regex_replace(text, std::regex("\\^\\(([^)]*)\\)"), "$1")));
}

// Seven documents of the kinds real ones are, made as flat ODT and written as RTF by
// LibreOffice (one call for all): a table, nested lists, links and pictures, page and
// section breaks, a header and notes, a footer with page fields, CJK and right-to-left
// text. Each RTF holds what its case is about (the marks); read by us it gives the words
// pandoc reads, in order; our RTF of it, read by LibreOffice, still gives them.
//
// Headers, footers, footnotes and endnotes are left out by us (a text stream holds only
// the body; the message names them) and by pandoc (it skips header and footer groups,
// and a note is a "\*" destination it does not know), so their words are in neither.
// pandoc up to 3.8 also drops the result of every field, the text of a hyperlink among
// them (jgm/pandoc#11211): for that case its words are given without the links'.
TEST(RtfLibreOffice, ItsRtfOfSevenKindsOfDocumentReadsAsPandocReadsItAndComesBack) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  std::string png;
  {
    const std::string bytes = SmallPng();
    png = TextUtf8(Base64Encode(bytes.data(), static_cast<uint32_t>(bytes.size()), 0));
  }
  std::string pngHex;
  for (const char c : SmallPng()) {
    char h[3];
    std::snprintf(h, sizeof h, "%02x", static_cast<uint8_t>(c));
    pngHex += h;
  }
  const std::string picture = "<draw:image><office:binary-data>" + png + "</office:binary-data></draw:image></draw:frame>";
  const auto p = [](const std::string& text, const char* style = nullptr) {
    return std::string("<text:p") + (style ? std::string(" text:style-name=\"") + style + "\"" : "") + ">" + text + "</text:p>";
  };
  const auto cell = [&](const std::string& text) { return "<table:table-cell>" + p(text) + "</table:table-cell>"; };
  const auto item = [&](const std::string& text, const std::string& sub = "") {
    return "<text:list-item>" + p(text) + (sub.empty() ? "" : "<text:list>" + sub + "</text:list>") + "</text:list-item>";
  };
  struct Case {
    const char* name;
    std::string head, body;
    std::vector<std::string> marks;  // in LibreOffice's RTF
    const char* words;               // the body's words, in order
    const char* pandoc;              // pandoc's words where it drops some (see above), else null
    const char* leftOut;             // what our reader names as left out, else null
  } const cases[] = {
      {"table", "",
       p("Price list") + "<table:table table:name=\"T\"><table:table-column table:number-columns-repeated=\"3\"/>"
           "<table:table-row>" + cell("Item") + cell("Qty") + cell("Price") + "</table:table-row>"
           "<table:table-row>" + cell("Bolt M4") + cell("250") + cell("0.25") + "</table:table-row>"
           "<table:table-row><table:table-cell table:number-columns-spanned=\"2\">" + p("Total") +
           "</table:table-cell><table:covered-table-cell/>" + cell("62.50") + "</table:table-row></table:table>" +
           p("After table"),
       {"\\trowd", "\\cell", "\\row"}, "Price list Item Qty Price Bolt M4 250 0.25 Total 62.50 After table", nullptr,
       nullptr},
      {"lists",
       "<office:automatic-styles><text:list-style style:name=\"L1\"><text:list-level-style-bullet text:level=\"1\""
       " text:bullet-char=\"\xE2\x80\xA2\"/><text:list-level-style-number text:level=\"2\" style:num-format=\"1\""
       " style:num-suffix=\".\"/><text:list-level-style-number text:level=\"3\" style:num-format=\"1\""
       " style:num-suffix=\".\"/></text:list-style></office:automatic-styles>",
       p("Lists follow") + "<text:list text:style-name=\"L1\">" +
           item("Fruit", item("Apple", item("Green") + item("Red")) + item("Pear")) + item("Nuts") + "</text:list>" +
           p("After lists"),
       {"{\\listtext", "\\ilvl1", "\\ilvl2", "\\ls1"}, "Lists follow Fruit 1. Apple 1. Green 2. Red 2. Pear Nuts After lists",
       nullptr, nullptr},
      {"links",
       "<office:automatic-styles><style:style style:name=\"B\" style:family=\"text\"><style:text-properties"
       " fo:font-weight=\"bold\"/></style:style></office:automatic-styles>",
       p("See <text:a xlink:type=\"simple\" xlink:href=\"https://example.org/price?list=1&amp;x=2\">the "
         "<text:span text:style-name=\"B\">price</text:span> list</text:a> now<text:bookmark text:name=\"mark\"/> and "
         "<text:a xlink:type=\"simple\" xlink:href=\"#mark\">back</text:a>") +
           p("Picture <draw:frame draw:name=\"P1\" text:anchor-type=\"as-char\" svg:width=\"0.5in\" svg:height=\"0.5in\">" +
             picture + " here") +
           p("Anchored<draw:frame draw:name=\"P2\" text:anchor-type=\"paragraph\" svg:x=\"3in\" svg:y=\"0in\""
             " svg:width=\"0.5in\" svg:height=\"0.5in\">" + picture + " text"),
       {"HYPERLINK \"https://example.org/price?list=1&x=2\"", "\\pngblip", pngHex},
       "See the price list now and back Picture here Anchored text", "See now and Picture here Anchored text", nullptr},
      {"breaks",
       "<office:automatic-styles><style:style style:name=\"PB\" style:family=\"paragraph\"><style:paragraph-properties"
       " fo:break-before=\"page\"/></style:style><style:style style:name=\"CB\" style:family=\"paragraph\">"
       "<style:paragraph-properties fo:break-before=\"column\"/></style:style><style:style style:name=\"PW\""
       " style:family=\"paragraph\" style:master-page-name=\"Wide\"/><style:style style:name=\"S1\" style:family=\"section\">"
       "<style:section-properties><style:columns fo:column-count=\"2\" fo:column-gap=\"0.5in\"/></style:section-properties>"
       "</style:style><style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"8.5in\""
       " fo:page-height=\"11in\"/></style:page-layout><style:page-layout style:name=\"pm2\"><style:page-layout-properties"
       " fo:page-width=\"11in\" fo:page-height=\"8.5in\" style:print-orientation=\"landscape\"/></style:page-layout>"
       "</office:automatic-styles><office:master-styles><style:master-page style:name=\"Standard\""
       " style:page-layout-name=\"pm1\"/><style:master-page style:name=\"Wide\" style:page-layout-name=\"pm2\"/>"
       "</office:master-styles>",
       p("First page") + p("Second page", "PB") + p("Wide page", "PW") +
           "<text:section text:name=\"Sec\" text:style-name=\"S1\">" + p("Left column") + p("Right column", "CB") +
           "</text:section>" + p("After section"),
       {"\\pagebb", "\\sect", "\\sbkpage", "\\cols2", "\\column"},
       "First page Second page Wide page Left column Right column After section", nullptr, nullptr},
      {"header",
       "<office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties"
       " fo:page-width=\"8.5in\" fo:page-height=\"11in\"/><style:header-style/></style:page-layout>"
       "</office:automatic-styles><office:master-styles><style:master-page style:name=\"Standard\""
       " style:page-layout-name=\"pm1\"><style:header>" + p("Running head") + "</style:header></style:master-page>"
       "</office:master-styles>",
       p("Body under head") +
           p("Second para<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
             "<text:note-body>" + p("Foot note body") + "</text:note-body></text:note> after") +
           p("Third<text:note text:note-class=\"endnote\"><text:note-citation>i</text:note-citation>"
             "<text:note-body>" + p("End note body") + "</text:note-body></text:note> line"),
       {"{\\header", "{\\*\\footnote", "\\ftnalt"}, "Body under head Second para after Third line", nullptr,
       "header, footnote"},
      {"footer",
       "<office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties"
       " fo:page-width=\"8.5in\" fo:page-height=\"11in\"/><style:footer-style/></style:page-layout>"
       "</office:automatic-styles><office:master-styles><style:master-page style:name=\"Standard\""
       " style:page-layout-name=\"pm1\"><style:footer>" +
           p("Page <text:page-number text:select-page=\"current\">1</text:page-number> of "
             "<text:page-count>1</text:page-count>") + "</style:footer></style:master-page></office:master-styles>",
       p("Body over foot") + p("Last words"), {"{\\footer", "PAGE", "NUMPAGES"}, "Body over foot Last words", nullptr,
       "footer"},
      {"scripts",
       "<office:font-face-decls><style:font-face style:name=\"MS Gothic\" svg:font-family=\"&apos;\xEF\xBC\xAD\xEF\xBC\xB3 "
       "\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF&apos;\" style:font-charset=\"x-symbol\"/></office:font-face-decls>"
       "<office:automatic-styles><style:style style:name=\"J\" style:family=\"paragraph\"><style:text-properties"
       " style:font-name=\"MS Gothic\" style:font-name-asian=\"MS Gothic\"/></style:style><style:style style:name=\"R\""
       " style:family=\"paragraph\"><style:paragraph-properties style:writing-mode=\"rl-tb\" fo:text-align=\"end\"/>"
       "</style:style></office:automatic-styles>",
       p("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87 \xE4\xB8\xAD\xE6\x96\x87 "
         "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", "J") +
           p("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D 2024", "R") +
           p("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85 end", "R"),
       {"\\u26085", "\\rtlpar", "\\u1513", "\\u1605"},
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87 \xE4\xB8\xAD\xE6\x96\x87 "
       "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D 2024 "
       "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85 end",
       nullptr, nullptr},
  };
  std::vector<std::string> sources;
  for (const Case& c : cases) sources.push_back(Put(dir, std::string(c.name) + ".fodt", FlatOdt(c.head, c.body)));
  const qvtest::ToolRun written = Soffice(dir, "rtf", sources);
  ASSERT_EQ(written.code, 0) << written.out;
  const std::string convert = std::string(QV_BIN_DIR) + "/qvtext_convert";
  ASSERT_EQ(qvtest::RunTool({"mkdir", dir.path + "/ours"}).code, 0);
  std::vector<std::string> ours;
  static const std::regex message("qvtext_convert: [^\n]*\n");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string what = "case " + std::to_string(i) + " (" + c.name + ")";
    const std::string rtf = dir.path + "/out/" + c.name + ".rtf";
    const std::string theirs = std::regex_replace(Slurp(rtf), std::regex("[\r\n]"), "");  // the picture's hex in lines
    for (const std::string& mark : c.marks) EXPECT_NE(theirs.find(mark), std::string::npos) << what << ": " << mark;
    const qvtest::ToolRun plain = qvtest::RunTool({"pandoc", "-f", "rtf", "-t", "plain", "--wrap=none", rtf});
    ASSERT_EQ(plain.code, 0) << what << "\n" << plain.out;
    const std::string pandocWords = PandocWords(plain.out);
    EXPECT_TRUE(pandocWords == Unlabelled(c.words) || (c.pandoc && pandocWords == Unlabelled(c.pandoc)))
        << what << "\n" << plain.out;
    const qvtest::ToolRun text = qvtest::RunTool({convert, "rtf", "text", rtf});
    ASSERT_EQ(text.code, 0) << what << "\n" << text.out;
    const std::string leftOut = c.leftOut ? std::string("qvtext_convert: 18464 Left out of the rich text, which a text "
                                                        "stream does not hold: ") + c.leftOut + ".\n"
                                          : "";
    std::string said;
    for (std::sregex_iterator m(text.out.begin(), text.out.end(), message), end; m != end; ++m) said += m->str();
    EXPECT_EQ(said, leftOut) << what;
    const std::string ourText = std::regex_replace(text.out, message, "");
    EXPECT_EQ(DocumentWords(ourText), c.words) << what << "\n" << ourText;
    if (c.pandoc == nullptr) {
      EXPECT_EQ(Unlabelled(DocumentWords(ourText)), pandocWords) << what;
    }
    const qvtest::ToolRun again = qvtest::RunTool({convert, "rtf", "rtf", rtf});
    ASSERT_EQ(again.code, 0) << what << "\n" << again.out;
    ours.push_back(Put(dir, std::string("ours/") + c.name + ".rtf", std::regex_replace(again.out, message, "")));
  }
  // Our RTF of each, read by LibreOffice: its text export keeps the words in order.
  const qvtest::ToolRun back = Soffice(dir, "txt:Text (encoded):UTF8", ours);
  ASSERT_EQ(back.code, 0) << back.out;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string txt = Slurp(dir.path + "/out/" + cases[i].name + ".txt");
    EXPECT_EQ(DocumentWords(txt), cases[i].words) << "case " << i << " (" << cases[i].name << ")\n" << txt;
  }
}

// Documents written by hand as word processors write them: a PNG stored as binary data
// (line feeds and zero bytes in it), a zero byte in the text, an optional and a
// non-breaking hyphen, a Macintosh document. Our text is LibreOffice's text export, white
// space folded, every sentence in order, the hyphens the same characters.
TEST(RtfLibreOffice, ItsTextOfHandWrittenDocumentsIsOurs) {
  const char* const files[] = {"binpng.rtf", "nul.rtf", "softhy.rtf", "mac.rtf"};
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  std::vector<std::string> paths;
  for (const char* f : files) paths.push_back(std::string(QV_TEST_DATA) + "/rtf/" + f);
  const qvtest::ToolRun run = Soffice(dir, "txt:Text (encoded):UTF8", paths);
  ASSERT_EQ(run.code, 0) << run.out;
  for (size_t i = 0; i < std::size(files); ++i) {
    const std::string name(files[i]);
    const std::string theirs = Slurp(dir.path + "/out/" + name.substr(0, name.size() - 4) + ".txt");
    const qvtest::ToolRun ours = qvtest::RunTool({kConvert, "rtf", "text", paths[i]});
    ASSERT_EQ(ours.code, 0) << "case " << i << ": " << ours.out;
    ASSERT_FALSE(Words(theirs).empty()) << "case " << i;
    EXPECT_EQ(Words(ours.out), Words(theirs)) << "case " << i << " (" << name << ")";
  }
}

}  // namespace
