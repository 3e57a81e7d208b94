// RTF as a user gets it: the writer's text, our RTF read back, our RTF read by pandoc, RTF
// written by pandoc and by hand in a word processor's style read by us (through the built
// qvtext_convert), and hostile RTF.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "lib/richtext/rtf_in.h"
#include "lib/richtext/rtf_out.h"
#include "lib/richtext/testing/call_sink.h"
#include "lib/richtext/tests/text_fixture.h"
#include "lib/richtext/tests/tool_fixture.h"
#include "qvserver/tests/e2e/outside_tool.h"

namespace {

// Runs RTF through the writer, the reader or both and compares the text or the list of calls that
// comes out. The reader is reached in two ways: in the process through ReadRtf, which returns a
// sink with the recorded calls, and through the built tool, where exit code, text and messages
// count as well. Pandoc and iconv serve as outside judges, so that a mistake shared by our writer
// and our reader does not cancel itself out. Documents for the tools go through TempFile, and the
// caller removes them.
struct TextRun {
  const char16_t* text;
  int bold;
  int italic;
};

// Runs written by a reset writer: each run's weight and italic, then its text; a
// paragraph mark after the last.
std::string WriteRuns(const std::vector<TextRun>& runs) {
  qvTextRtfOut out;
  out.Reset();
  for (const TextRun& r : runs) {
    qvTextAttr a;
    // Both values are set for each run, also when they are off. A plain run would otherwise say
    // nothing about weight or italic, and bold from the run before could carry on into it.
    a.Weight(r.bold ? 700 : 400);
    a.Italic(r.italic);
    out.Attr(a);
    out.Text(r.text);
  }
  out.Para();
  return TextUtf8(out.Translation());
}

// The length goes along with the bytes, so a document may hold zero bytes. Setup names the sink
// first, then Translate plays the whole document into it.
qvTextCallSink ReadRtf(const std::string& rtf) {
  const qvString source = qvTextRtfIn::TextOfBytes(rtf.data(), rtf.size());
  qvTextRtfIn in(source);
  qvTextCallSink sink;
  in.Setup(&sink);
  in.Translate();
  return sink;
}

std::string TempFile(const std::string& bytes, const char* suffix) {
  // mkstemp writes the unique name over the six X in place, so this has to be a writable array and
  // not a pointer to a literal.
  char name[] = "/tmp/qvrtf-XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  const std::string path = std::string(name) + suffix;
  // The empty file made by mkstemp is renamed to carry the suffix, so no second file without it
  // stays behind.
  std::rename(name, path.c_str());
  // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
  // before a tool opens it.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(RtfOut, AWordInArialTwelvePointBold) {
  qvTextRtfOut out;
  out.Reset();
  qvTextAttr a;
  a.Typeface(u"Arial");
  a.Size(Pt(12));
  a.Weight(700);
  out.Attr(a);
  out.Text(u"word");
  const std::string rtf = TextUtf8(out.Translation());
  // The font table stands ahead of the text although the typeface arrives with an attribute, and
  // \\fs counts half points, so 12 points are written as 24.
  EXPECT_EQ(rtf, "{\\rtf1\n{\\fonttbl\n{\n{\\f0\\fcharset0\\fprq2 Arial;}}}\\f0 \\fs24 \\b word}");
  const qvTextCallSink back = ReadRtf(rtf);
  // The size flushes what came before it; the group's end restores what was in force.
  ASSERT_EQ(back.calls.size(), 4u) << back.Calls();
  EXPECT_EQ(back.calls[0], "Attr face=Arial size=12");
  EXPECT_EQ(back.calls[1], "Attr weight=700");
  EXPECT_EQ(back.calls[2], "Text \"word\"");
}

TEST(RtfOut, ATypefaceUsedTwiceHasOneEntry) {
  qvTextRtfOut out;
  // The third name differs from the first just in case and must find the same entry, so the
  // numbers run 0, 1, 0 and no \\f2 appears.
  for (const char16_t* face : {u"Times", u"Arial", u"times"}) {
    qvTextAttr a;
    a.Typeface(face);
    out.Attr(a);
    out.Text(u"x");
  }
  const std::string rtf = TextUtf8(out.Translation());
  EXPECT_NE(rtf.find("\\f0 x\\f1 x\\f0 x"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("\\f2"), std::string::npos) << rtf;
}

TEST(RtfOut, SpecialCharactersReadBack) {
  const std::u16string text = u"tab\there {braces} back\\slash cr\rx \u00e9 \u20ac \u4e2d \U0001F600 \u0085";
  qvTextRtfOut out;
  out.Text(qvString(text.c_str()));
  const std::string rtf = TextUtf8(out.Translation());
  EXPECT_NE(rtf.find("\\'0d"), std::string::npos);
  EXPECT_NE(rtf.find("\\'e9"), std::string::npos);
  EXPECT_NE(rtf.find("\\u8364 ?"), std::string::npos);
  EXPECT_NE(rtf.find("\\u133 ?"), std::string::npos) << "C1 controls are not written as \\'xx";
  // \\' takes exactly two digits, so the euro sign written as four would read as a blank followed
  // by "ac".
  EXPECT_EQ(rtf.find("\\'20ac"), std::string::npos);
  const qvTextCallSink back = ReadRtf(rtf);
  EXPECT_EQ(back.PlainText(), TextUtf8(qvString(text.c_str())));
}

TEST(RtfOut, PandocReadsWhatWeWrite) {
  struct Case {
    std::vector<TextRun> runs;
    const char* html;
  };
  // The third case holds characters that RTF itself uses. Written unescaped, the braces would open
  // and close a group and \\d would start a control word, and pandoc would not show them as text.
  const Case cases[] = {
      {{{u"plain ", 0, 0}, {u"bold", 1, 0}, {u" and ", 0, 0}, {u"it", 0, 1}}, "plain <strong>bold</strong> and <em>it</em>"},
      {{{u"caf\u00e9 \u20ac \u4e2d\u6587", 0, 0}}, "café € 中文"},
      {{{u"a{b}c\\d", 1, 0}}, "<strong>a{b}c\\d</strong>"},
      {{{u"x\ty", 0, 0}}, "x y"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string path = TempFile(WriteRuns(cases[i].runs), ".rtf");
    const qvtest::ToolRun html = qvtest::RunTool({"pandoc", "-f", "rtf", "-t", "html", path});
    // Removed ahead of the assertion, because a failing ASSERT leaves the test function at once
    // and the file would stay behind.
    std::remove(path.c_str());
    ASSERT_EQ(html.code, 0) << html.out;
    EXPECT_NE(Fold(html.out).find(cases[i].html), std::string::npos) << "case " << i << ": " << html.out;
  }
}

TEST(RtfIn, PandocRtfReadsAsPandocReadsIt) {
  // ASCII only: pandoc 2.17 drops the character after a \uN? it wrote itself.
  const char* markdown =
      "Hello **bold** and *italic* world.\n\n"
      "> Quoted and indented.\n\n"
      "Braces {x} and back\\\\slash.\n";
  const std::string md = TempFile(markdown, ".md");
  const std::string rtf = md + ".rtf";
  ASSERT_EQ(qvtest::RunTool({"pandoc", "-s", "-f", "markdown", "-t", "rtf", "-o", rtf, md}).code, 0);
  // Pandoc's own reading of its RTF is the measure for ours, so the test needs no expected text
  // that depends on how pandoc lays out its document.
  const qvtest::ToolRun plain = qvtest::RunTool({"pandoc", "-f", "rtf", "-t", "plain", "--wrap=none", rtf});
  const qvtest::ToolRun ours = qvtest::RunTool({kConvert, "rtf", "text", rtf});
  const qvtest::ToolRun calls = qvtest::RunTool({kConvert, "rtf", "calls", rtf});
  std::remove(md.c_str());
  std::remove(rtf.c_str());
  ASSERT_EQ(plain.code, 0) << plain.out;
  ASSERT_EQ(ours.code, 0) << ours.out;
  EXPECT_EQ(Fold(ours.out), Fold(plain.out));
  EXPECT_NE(calls.out.find("Attr weight=700\nText \"bold\""), std::string::npos) << calls.out;
  EXPECT_NE(calls.out.find("Attr italic=1\nText \"italic\""), std::string::npos) << calls.out;
  EXPECT_NE(calls.out.find("face=Helvetica"), std::string::npos) << calls.out;
  // The block quote shows up as a left indent of 720 twips, half an inch. The expression allows
  // other fields behind it but no line feed, so the indent belongs to the call directly ahead of
  // the text.
  EXPECT_TRUE(std::regex_search(calls.out, std::regex("li=720[^\\n]*\\nText \"Quoted"))) << calls.out;
}

// RTF that pandoc writes from a text reads as the text it was made from: non-Latin scripts,
// and typographic quotes, a dash and an accented letter (whose \uN fallbacks are a quote,
// a hyphen and "?").
TEST(RtfIn, PandocRtfReadsAsItsSource) {
  // The result is measured against the source itself and not against pandoc's reading, which loses
  // characters behind the fallbacks it writes.
  const std::string sources[] = {
      "caf\xC3\xA9, \xE2\x82\xAC and \xE4\xB8\xAD\xE6\x96\x87 \xCE\xB1\xCE\xB2\xCE\xB3.",
      "Say \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 dash, caf\xC3\xA9 au lait.",
  };
  for (const std::string& source : sources) {
    const std::string md = TempFile(source + "\n", ".md");
    const std::string rtf = md + ".rtf";
    ASSERT_EQ(qvtest::RunTool({"pandoc", "-s", "-f", "markdown", "-t", "rtf", "-o", rtf, md}).code, 0) << source;
    const qvtest::ToolRun ours = qvtest::RunTool({kConvert, "rtf", "text", rtf});
    std::remove(md.c_str());
    std::remove(rtf.c_str());
    ASSERT_EQ(ours.code, 0) << source << "\n" << ours.out;
    EXPECT_EQ(Fold(ours.out), source);
  }
}

TEST(RtfIn, WordStyleRtfGivesItsAttributes) {
  const std::string path = std::string(QV_TEST_DATA) + "/word_style.rtf";
  const qvtest::ToolRun calls = qvtest::RunTool({kConvert, "rtf", "calls", path});
  // The same document is converted twice: once to the calls, which show the attributes, and once
  // to the text alone.
  const qvtest::ToolRun text = qvtest::RunTool({kConvert, "rtf", "text", path});
  ASSERT_EQ(calls.code, 0) << calls.out;
  EXPECT_EQ(text.out, "Heading bold and italic and under.\nCentred \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD\nRight\tend\n");
  struct Expect {
    const char* what;
    const char* pattern;
  };
  // A dot in these expressions does not match a line feed. Attributes and text therefore have to
  // come from neighbouring calls, and an attribute set somewhere earlier in the document cannot
  // satisfy a pattern.
  const Expect expected[] = {
      {"font, size, hanging indent, tabs", "face=Arial size=14 .*li=360 .*fi=-360 .*sa=120 .*qh=1 tabs=360/0@1440/2@4320\\nText \"Heading \""},
      {"bold", "Attr weight=700\\nText \"bold\""},
      {"italic", "Attr italic=1\\nText \"italic\""},
      {"underline", "Attr ul=2\\nText \"under\""},
      {"underline off", "Attr ul=1\\nText \".\""},
      {"centred, typeface from the table", "face=Times New Roman size=12 .*qh=2[^\\n]*\\nText \"Centred \""},
      {"right", "size=10 .*qh=3[^\\n]*\\nText \"Right\""},
  };
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_TRUE(std::regex_search(calls.out, std::regex(expected[i].pattern))) << "case " << i << ": " << expected[i].what << "\n"
                                                                                << calls.out;
}

// What real writers put around their text: escaped braces in groups that are skipped, a
// picture's binary data, Unicode characters with fallbacks of every kind, the typographic
// symbol words.
TEST(RtfIn, TextAroundSkippedGroupsAndUnicodeEscapesIsKept) {
  struct Case {
    const char* what;
    const char* rtf;
    const char* text;
  } const cases[] = {
      {"an escaped brace in the information group", "{\\rtf1{\\info{\\title Plan \\{draft}}First\\par Second}",
       "First\nSecond"},
      {"an escaped close brace in a destination", "{\\rtf1{\\*\\bkmkstart a\\}b}kept}", "kept"},
      {"binary picture data", "{\\rtf1 {\\pict\\wmetafile8 \\bin6 }}{{{x}more}", "more"},
      {"binary data outside a skipped group", "{\\rtf1 a\\bin3 {\\}c}", "ac"},
      {"a binary count past the end", "{\\rtf1 a{\\pict\\bin99999999999 xyz}}", "a"},
      {"quotes and a hyphen as fallbacks", "{\\rtf1 Say \\u8220\"quoted\\u8221\" \\u8212- dash}",
       "Say \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 dash"},
      {"a letter as the fallback", "{\\rtf1 caf\\u233e au lait}", "caf\xC3\xA9 au lait"},
      {"two hexadecimal fallbacks", "{\\rtf1\\uc2 a\\u8212\\'97\\'97b}", "a\xE2\x80\x94" "b"},
      {"no fallback", "{\\rtf1\\uc0 a\\u8212 b}", "a\xE2\x80\x94" "b"},
      {"a negative code", "{\\rtf1 \\u-255?x}", "\xEF\xBC\x81x"},
      {"dashes and a bullet", "{\\rtf1 a\\emdash b\\endash c\\bullet d}",
       "a\xE2\x80\x94" "b\xE2\x80\x93" "c\xE2\x80\xA2" "d"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string path = TempFile(cases[i].rtf, ".rtf");
    const qvtest::ToolRun run = qvtest::RunTool({kConvert, "rtf", "text", path});
    std::remove(path.c_str());
    EXPECT_EQ(run.code, 0) << "case " << i << ": " << cases[i].what << "\n" << run.out;
    // Closing line feeds are taken off before the comparison, so these cases do not depend on how
    // the output ends.
    std::string out = run.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    EXPECT_EQ(out, cases[i].text) << "case " << i << ": " << cases[i].what;
  }
}

// \ulnone and \ul0 end underline; a toggle with a number other than 0 is on.
TEST(RtfIn, ToggleWordsAndTheirNumbers) {
  // Underline is 2 when on and 1 when off, so its end arrives as a value of its own and not as a
  // missing field. Weight and italic likewise go back to 400 and 0.
  const qvTextCallSink calls = ReadRtf("{\\rtf1 \\ul a\\ulnone b\\ul c\\ul0 d\\b2 e\\b0 f\\i1 g\\i0 h\\ul1 i}");
  const std::string text = calls.Calls();
  const char* const expected[] = {"Attr ul=2\nText \"a\"", "Attr ul=1\nText \"b\"", "Attr ul=2\nText \"c\"",
                                  "Attr ul=1\nText \"d\"", "Attr weight=700\nText \"e\"", "Attr weight=400\nText \"f\"",
                                  "Attr italic=1\nText \"g\"", "Attr italic=0\nText \"h\"", "Attr ul=2\nText \"i\""};
  for (const char* e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
  // The writer's own end of underline.
  qvTextRtfOut out;
  out.Reset();
  qvTextAttr on, off;
  on.Underline(static_cast<qvTextAttr::UnderCode>(2));
  off.Underline(static_cast<qvTextAttr::UnderCode>(1));
  out.Attr(on), out.Text(u"under"), out.Attr(off), out.Text(u"plain");
  const std::string rtf = TextUtf8(out.Translation());
  ASSERT_NE(rtf.find("\\ulnone"), std::string::npos) << rtf;
  const std::string back = ReadRtf(rtf).Calls();
  EXPECT_NE(back.find("Attr ul=1\nText \"plain\""), std::string::npos) << rtf << "\n" << back;
}

// RTF of the double-byte code pages: the text's bytes in the page made by the system's
// iconv, written as \'xx (and a trail byte in the ASCII range as it is, unless it is a
// backslash or a brace), under \ansicpgN; read back as the text.
TEST(RtfIn, DoubleByteCodePagesReadAsTheirText) {
  // The texts are UTF-8 here; the bytes of the code page come from iconv, so the expected result
  // does not rest on our own conversion tables.
  struct Case {
    int codePage;
    const char* iconvName;
    std::string text;
  } const cases[] = {
      {932, "CP932", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x82\xBD\xE3\x82\xA2 x\xEF\xBD\xB1"},  // 日本語のソア xｱ
      {936, "CP936", "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE6\x9C\xAC ok"},                                  // 中文文本
      {949, "CP949", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 ok"},                                              // 한국어
      {950, "CP950", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 \xE8\xA8\xB1"},                                    // 中文字 許
  };
  for (const Case& c : cases) {
    const std::string utf8 = TempFile(c.text, ".txt");
    const qvtest::ToolRun bytes = qvtest::RunTool({"iconv", "-f", "UTF-8", "-t", c.iconvName, utf8});
    std::remove(utf8.c_str());
    ASSERT_EQ(bytes.code, 0) << c.iconvName << ": " << bytes.out;
    // The font entry names no character set, so the page given by \\ansicpg applies to the bytes
    // that follow.
    std::string rtf = "{\\rtf1\\ansi\\ansicpg" + std::to_string(c.codePage) + "\\deff0{\\fonttbl{\\f0 Face;}}\\f0 ";
    static const char kHex[] = "0123456789abcdef";
    for (const char ch : bytes.out) {
      // char may be signed. Without the cast, bytes from 0x80 up could be negative, which would
      // fail the comparison and index kHex out of its bounds.
      const auto b = static_cast<unsigned char>(ch);
      if (b >= 0x80 || ch == '\\' || ch == '{' || ch == '}') rtf += std::string("\\'") + kHex[b >> 4] + kHex[b & 15];
      else rtf += ch;
    }
    rtf += "\\par}";
    const std::string path = TempFile(rtf, ".rtf");
    const qvtest::ToolRun run = qvtest::RunTool({kConvert, "rtf", "text", path});
    std::remove(path.c_str());
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.out, c.text + "\n") << c.codePage << ": " << rtf;
  }
}

// qvtext_convert's output split into the text and the messages it names on standard error
// ("NUMBER TEXT" each).
struct Converted {
  int code;
  std::string text;
  std::vector<std::string> messages;
};

// The tool run gives its output and its messages in one string, so the messages are told apart by
// their form: the tool's name, a number, text, a line feed. They are cut out of the text and kept
// in the order they came. A line of document text in exactly that form would be taken for a
// message too.
Converted Convert(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {kConvert};
  argv.insert(argv.end(), args.begin(), args.end());
  const qvtest::ToolRun run = qvtest::RunTool(argv);
  Converted c{run.code, "", {}};
  // Built once and kept, as this function runs for many documents.
  static const std::regex message("qvtext_convert: ([0-9]+ [^\n]*)\n");
  c.text = std::regex_replace(run.out, message, "");
  // The iterators point into run.out, which therefore has to stay unchanged during the loop; m
  // ends when it equals the default-built end. Group 1 is the message without the tool's name.
  for (std::sregex_iterator m(run.out.begin(), run.out.end(), message), end; m != end; ++m) c.messages.push_back((*m)[1]);
  return c;
}

// What word processors write around and inside the text: section properties that name a
// header's place, the header, footer and footnote destinations (left out, and named), the
// first word right behind the font table, table cells and rows, code pages of the
// document and of a font (LibreOffice 7.4's Thai and Shift JIS samples among them).
TEST(RtfIn, WhatWordProcessorsWriteReadsAsItsText) {
  const std::string data = std::string(QV_TEST_DATA) + "/rtf/";
  // The cases append the kinds that were left out. A kind is named once however often it occurs:
  // the document with both \\header and \\headerf reports a single "header".
  const std::string leftOut = "18464 Left out of the rich text, which a text stream does not hold: ";
  // A case names either a file or the document, and an empty file name means the latter. The
  // binary case passes its length, 24, because its data holds a zero byte at which a plain literal
  // would end. Its \\bin4 covers a line feed, a closing brace, the zero byte and an opening brace,
  // so b follows directly and the braces in the data do not count as groups.
  struct Case {
    const char* what = "";
    std::string file{};  // a file of tests/data/rtf, or
    std::string rtf{};   // the document itself
    const char* text = "";
    std::vector<std::string> messages{};
  } const cases[] = {
      {.what = "header and footer places are section properties", .file = "footery.rtf", .text = "Body\nTwo\n"},
      {.what = "a header's place in a paragraph", .rtf = "{\\rtf1\\headery720 a\\par\\footery100 b\\par}", .text = "a\nb\n"},
      {.what = "header, footer and footnote destinations",
       .rtf = "{\\rtf1{\\header H}{\\footerr F}{\\headerf G}Body\\chftn{\\*\\footnote\\pard N}\\par}",
       .text = "Body\n", .messages = {leftOut + "header, footer, footnote."}},
      {.what = "a footnote without the star", .rtf = "{\\rtf1 a{\\footnote n}b\\par}", .text = "ab\n",
       .messages = {leftOut + "footnote."}},
      {.what = "the first word behind the font table", .file = "glued_word.rtf", .text = "Hello world\nSecond\n"},
      {.what = "behind the table after a number", .rtf = "{\\rtf1\\deff0{\\fonttbl{\\f0 A;}}Hi\\par}", .text = "Hi\n"},
      {.what = "an escaped backslash before the table", .rtf = "{\\rtf1 a\\\\ansi{\\fonttbl{\\f0 A;}}b\\par}",
       .text = "a\\ansib\n"},
      {.what = "a blank behind the table stays text", .rtf = "{\\rtf1 x{\\fonttbl{\\f0 A;}} y\\par}", .text = "x y\n"},
      {.what = "table cells and rows",
       .rtf = "{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl A\\cell B\\cell\\row\\trowd\\cellx1000\\intbl C\\cell D\\cell\\row after\\par}",
       .text = "A\tB\t\nC\tD\t\nafter\n"},
      {.what = "a PNG as binary data, line feeds and zero bytes in it", .file = "binpng.rtf",
       .text = "Before the picture.  After the picture, this paragraph must stay.\nSecond paragraph.\n"},
      {.what = "a zero byte in the text", .file = "nul.rtf", .text = "Before  after.\n"},
      {.what = "line feeds in binary data", .file = "binlf.rtf", .text = "Before  after.\n"},
      {.what = "binary data outside a group, a brace and a line feed in it",
       .rtf = std::string("{\\rtf1 a\\bin4 \n}\0{b\\par}", 24), .text = "ab\n"},
      {.what = "an optional and a non-breaking hyphen", .file = "softhy.rtf",
       .text = "co\xC2\xADoperate and non\xE2\x80\x91" "breaking and a b\n"},
      {.what = "a Macintosh document", .file = "mac.rtf", .text = "Mac caf\xC3\xA9 na\xC3\xB1ve.\n"},
      {.what = "a PC document", .rtf = "{\\rtf1\\pc \\'82t\\'82 \\'9b\\par}", .text = "\xC3\xA9t\xC3\xA9 \xC2\xA2\n"},
      {.what = "a PC (850) document", .rtf = "{\\rtf1\\pca \\'82t\\'82 \\'9b\\par}", .text = "\xC3\xA9t\xC3\xA9 \xC3\xB8\n"},
      {.what = "the code page over the character set", .rtf = "{\\rtf1\\mac\\ansicpg1251 \\'c0\\par}", .text = "\xD0\x90\n"},
      {.what = "pandoc's table: a mark before each cell's end",
       .rtf = "{\\rtf1{\\trowd\\cellx100\\cellx200\\intbl{{\\pard\\intbl A\\par}\n\\cell}{{\\pard\\intbl one\\par two\\par}\n\\cell}"
              "\\intbl\\row}after\\par}",
       .text = "A\tone\ntwo\t\nafter\n"},
      {.what = "pandoc's document with a table", .file = "pandoc-table.rtf",
       .text = "Heading One\nParagraph with bold, italic, code and a link example and a footnote.\n1.\tFirst numbered\n"
               "2.\tSecond numbered\n\xE2\x80\x93\tnested bullet a\n\xE2\x80\x93\tnested bullet b\n3.\tThird numbered\n"
               "Col A\tCol B\tCol C\t\na1\tb1\tc1\t\na2\tb2\tc2\t\n\nA block quote line.\n\n"
               "Unicode: Z\xC3\xBCrich, na\xC3\xAFve, \xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC, "
               "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9, \xE4\xB8\xAD\xE6\x96\x87, "
               "\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA, emoji \xF0\x9F\x98\x80 end.\n"
               "Last line with backslash \\ and braces {x}.\n",
       .messages = {leftOut + "footnote."}},
      {.what = "Thai code page", .file = "cp874.rtf", .text = "A \xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5 Z\n"},
      {.what = "an OEM code page", .rtf = "{\\rtf1\\ansi\\ansicpg866 \\'8f\\'e0\\'a8\\par}", .text = "\xD0\x9F\xD1\x80\xD0\xB8\n"},
      {.what = "a code page iconv does not know", .rtf = "{\\rtf1\\ansi\\ansicpg9999 caf\\'e9\\par}", .text = "caf\xC3\xA9\n",
       .messages = {"18465 The rich text names code page 9999, which iconv does not know: its characters are read as code page 1252."}},
      {.what = "a font's character set over the document's page, restored at a group's end",
       .rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 Cyr;}{\\f1\\fcharset0 Lat;}}\\f0 \\'cf\\'f0\\f1 \\'e9{\\f0 \\'e0}\\'e9\\par}",
       .text = "\xD0\x9F\xD1\x80\xC3\xA9\xD0\xB0\xC3\xA9\n"},
      {.what = "a Shift JIS font name", .file = "fontname_sjis.rtf", .text = "Gothic\n"},
      {.what = "page after page unknown: each named once, sixteen at most",
       .rtf = [] {
         // 300 changes of page run three times through 60000 to 60099, with one character after
         // each change. This tests both that a page is named once and that the list of messages is
         // bounded.
         std::string r = "{\\rtf1";
         for (int k = 0; k < 300; ++k) r += "\\ansicpg" + std::to_string(60000 + k % 100) + " \\'e9";
         return r + "\\par}";
       }(),
       .text = "",
       .messages = [] {
         // The first sixteen pages in the order met, 60000 to 60015. The others go unnamed, but
         // their characters are still read.
         std::vector<std::string> m;
         for (int k = 0; k < 16; ++k)
           m.push_back("18465 The rich text names code page " + std::to_string(60000 + k) +
                       ", which iconv does not know: its characters are read as code page 1252.");
         return m;
       }()},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string text = cases[i].text;
    // The expected text of the last case is made here and not in the table: 300 times the
    // character that \\'e9 is in page 1252, then the line feed of the mark. The test finds that
    // case by its place, so it has to stay the last one.
    if (i + 1 == std::size(cases))
      for (int k = 0; k < 300; ++k) text += "\xC3\xA9";
    if (i + 1 == std::size(cases)) text += "\n";
    const std::string path = cases[i].file.empty() ? TempFile(cases[i].rtf, ".rtf") : data + cases[i].file;
    const Converted run = Convert({"rtf", "text", path});
    // Just the file made for this case is removed; the ones under the test data have to stay.
    if (cases[i].file.empty()) std::remove(path.c_str());
    EXPECT_EQ(run.code, 0) << "case " << i << ": " << cases[i].what;
    EXPECT_EQ(run.text, text) << "case " << i << ": " << cases[i].what;
    EXPECT_EQ(run.messages, cases[i].messages) << "case " << i << ": " << cases[i].what;
  }
}

// Font names are decoded by their entry's character set (LibreOffice writes a Japanese
// face in Shift JIS under \fcharset128, and a Unicode name as \uN), so that the face is
// the name LibreOffice shows, and our RTF of it reads as the same face.
TEST(RtfIn, FontNamesReadInTheirCharacterSet) {
  // In the third case -211 stands for 65536 - 211 = 65325, U+FF2D, and 12468 is U+30B4. The "?"
  // and the \\'3f behind them are fallbacks and must not end up in the name. In the second case
  // the font's character set wins over the document's page, so C0 F0 gives two Cyrillic letters.
  struct Case {
    const char* what;
    std::string rtf;
    const char* face;
  } const cases[] = {
      {"Shift JIS name", Slurp(std::string(QV_TEST_DATA) + "/rtf/fontname_sjis.rtf"),
       "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"},  // ＭＳ ゴシック
      {"Cyrillic name under a Western page", "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 \\'c0\\'f0;}}\\f0 x}",
       "\xD0\x90\xD1\x80"},
      {"Unicode name with fallbacks", "{\\rtf1{\\fonttbl{\\f0\\fprq2 \\u-211 ?\\u12468\\'3f X;}}\\f0 x}",
       "\xEF\xBC\xAD\xE3\x82\xB4 X"},
      {"Latin-1 name without a set", "{\\rtf1\\ansi{\\fonttbl{\\f0 Caf\\'e9;}}\\f0 x}", "Caf\xC3\xA9"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string calls = ReadRtf(cases[i].rtf).Calls();
    // The line feed in the search marks the end of the call, so a name with something left over
    // behind it does not pass.
    EXPECT_NE(calls.find(std::string("face=") + cases[i].face + "\n"), std::string::npos) << "case " << i << ": " << cases[i].what << "\n" << calls;
    // Written by our writer and read again: the same face.
    const std::string path = TempFile(cases[i].rtf, ".rtf");
    // The tool reads the document and writes it again with our writer. Its messages are split off
    // first, so the second reading gets RTF alone.
    const Converted ours = Convert({"rtf", "rtf", path});
    std::remove(path.c_str());
    const std::string again = ReadRtf(ours.text).Calls();
    EXPECT_NE(again.find(std::string("face=") + cases[i].face), std::string::npos) << "case " << i << ": " << cases[i].what << "\n" << ours.text;
  }
}

TEST(RtfIn, HostileRtfGivesTextOrANumberedMessage) {
  struct Case {
    const char* what;
    std::string rtf;
    int code;
    const char* out;
  };
  const Case cases[] = {
      {"deep nesting", std::string(100000, '{') + "x", 1, "18440 The rich text cannot be read: its groups are nested more than 200 deep.\n"},
      {"huge numbers ignored", "{\\rtf1\\fs99999999999\\li-99999999999\\tx99999999999999 a\\u99999999999 b}", 0, "ab"},
      {"a cut-off escape", "{\\rtf1 a\\'", 0, "a"},
      {"a one-digit escape", "{\\rtf1 a\\'4", 0, "a"},
      {"a cut-off word", "{\\rtf1 a\\pa", 0, "a"},
      {"unbalanced close", "}}}a}b", 0, ""},
      {"unbalanced open", "{{{{a", 0, "a"},
      {"a font table cut off: no table", "{\\rtf1{\\fonttbl{\\f0 Arial;}", 0, "Arial;"},
      {"many tab stops", "{\\rtf1" + [] {
         std::string s;
         for (int i = 1; i < 5000; ++i) s += "\\tx" + std::to_string(i * 20);
         return s;
       }() + " t}", 0, "t"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string path = TempFile(cases[i].rtf, ".rtf");
    const qvtest::ToolRun run = qvtest::RunTool({kConvert, "rtf", "text", path});
    std::remove(path.c_str());
    EXPECT_EQ(run.code, cases[i].code) << "case " << i << ": " << cases[i].what << "\n" << run.out;
    // When the tool fails, its output begins with its own name and a blank. All up to and
    // including that blank is dropped, leaving the number and the message to compare.
    EXPECT_EQ(run.code ? run.out.substr(run.out.find(' ') + 1) : run.out, cases[i].out) << "case " << i << ": " << cases[i].what;
  }
}

}  // namespace
