// XHTML made into in-line text commands by the built qvtext_convert, printed by the built
// qvmerge on a PDF form with the Helvetica and Courier families: the job logs no in-line
// command error, pdftotext gives the paragraphs in order and no command text, pdffonts
// lists the faces the text asked for, and the commands read back to the text and the
// bold and italic runs of the XHTML.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "lib/richtext/inline_in.h"
#include "lib/richtext/testing/call_sink.h"
#include "lib/richtext/testing/rich_text_form.h"
#include "lib/richtext/tests/text_fixture.h"
#include "lib/richtext/tests/tool_fixture.h"
#include "lib/richtext/xhtml_in.h"
#include "lib/richtext/xhtml_text.h"
#include "qvserver/tests/e2e/outside_tool.h"

namespace {

// The runs as text with their style: "[b]", "[i]", "[bi]" in front of a run whose bold or
// italic changed, an LF per paragraph mark.
class StyleSink : public qvTextMkBase {
 public:
  void Text(const qvString& t) override {
    const std::string style = std::string(bold_ ? "b" : "") + (italic_ ? "i" : "");
    if (style != written_) out += "[" + style + "]", written_ = style;
    out += TextUtf8(t);
  }
  void Attr(const qvTextAttr& a) override {
    if (a.WeightEnable()) bold_ = a.Weight() >= 700;
    if (a.ItalicEnable()) italic_ = a.Italic() != 0;
  }
  void Indent() override {}
  void Para() override { out += "\n"; }
  std::string out;

 private:
  bool bold_ = false, italic_ = false;
  std::string written_;
};

std::string StyledXhtml(const std::string& xhtml) {
  const qvString text = qvTextFromUtf8(xhtml.data(), xhtml.size());
  qvTextXHTMLIn reader(text);
  StyleSink sink;
  reader.Setup(&sink);
  reader.Translate();
  return sink.out;
}

std::string StyledCommands(const std::string& commands) {
  const qvString text = qvTextFromUtf8(commands.data(), commands.size());
  qvTextQvIn reader(text);
  StyleSink sink;
  reader.Setup(&sink);
  reader.Translate();
  return sink.out;
}

// Blank-separated words of a run of text, in order.
bool InOrder(const std::string& page, const std::vector<std::string>& lines, std::string& missing) {
  size_t at = 0;
  for (const std::string& l : lines) {
    const size_t found = page.find(l, at);
    if (found == std::string::npos) return missing = l, false;
    at = found + l.size();
  }
  return true;
}

const char kPreamble[] =
    "^define group:!ymqt_left \\n.\n^define group:!ymqt_center \\n.\n^define group:!ymqt_right \\n.\n";

TEST(InlineThroughQvmerge, XhtmlFixturesPrintAsTheirParagraphs) {
  struct Case {
    const char* what;
    const char* xhtml;
    std::vector<std::string> options;
    std::vector<std::string> lines;  // as pdftotext gives them, in order
    std::vector<std::string> faces;  // pdffonts
  };
  const Case cases[] = {
      {"alignments, enhanced off",
       "<html><body><p>Left line</p><p style=\"text-align:center\">Centred line</p>"
       "<p style=\"text-align:right\">Right line</p></body></html>",
       {}, {"Left line", "Centred line", "Right line"}, {"Helvetica"}},
      {"alignments, enhanced on with the groups defined",
       "<html><body><p>Left line</p><p style=\"text-align:center\">Centred line</p>"
       "<p style=\"text-align:right\">Right line</p></body></html>",
       {"--enhanced"}, {"Left line", "Centred line", "Right line"}, {"Helvetica"}},
      {"bold, italic, underline",
       "<html><p>Plain <b>Bold</b> <i>Italic</i> <u>Under</u> <b><i>Both</i></b></p></html>", {},
       {"Plain Bold Italic Under Both"}, {"Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}},
      {"a line break", "<html><p>First half<br/>second half</p><p>Next</p></html>", {},
       {"First half", "second half", "Next"}, {"Helvetica"}},
      {"margins and hanging indents, enhanced",
       "<html><p style=\"margin-left:0.5in;text-indent:-0.25in\">Hanging first</p>"
       "<p style=\"margin-left:1in\">Indented second</p><p>Flush third</p></html>",
       {"--enhanced"}, {"Hanging first", "Indented second", "Flush third"}, {"Helvetica"}},
      {"tab settings", "<html><p style=\"tab-interval:0.5in;tab-stops:right 3in\">Tabbed text</p></html>",
       {"--enhanced"}, {"Tabbed text"}, {"Helvetica"}},
      {"spans with push and pop",
       "<html><p>Before <span style=\"font-size:12pt\">inside</span> after <i>it</i></p></html>", {"--scopes"},
       {"Before inside after it"}, {"Helvetica-Oblique"}},
      {"a face change inside bold",
       "<html><p><b>Bold <span style=\"font-family:Courier\">Code</span> more</b> plain</p></html>", {"--scopes"},
       {"Bold Code more plain"}, {"Helvetica-Bold", "Courier-Bold"}},
  };
  TempDir dir("qvitc");
  ASSERT_FALSE(dir.path.empty());
  ASSERT_TRUE(WriteMdfFile(dir.path + "/rich.mdf", RichTextPdfForm()));
  const std::string bin = QV_BIN_DIR;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string xhtml = dir.path + "/in.xhtml";
    std::ofstream(xhtml, std::ios::binary) << c.xhtml;
    std::vector<std::string> convert = {bin + "/qvtext_convert", "xhtml", "itc"};
    convert.insert(convert.end(), c.options.begin(), c.options.end());
    convert.push_back(xhtml);
    const qvtest::ToolRun itc = qvtest::RunTool(convert);
    ASSERT_EQ(itc.code, 0) << "case " << i << ": " << itc.out;
    const bool enhanced = !c.options.empty() && c.options[0] == "--enhanced";
    // As the XML data import writes an enhanced value: a face reset first.
    const std::string commands = (enhanced ? "\\plain." : "") + itc.out;
    const std::string data = dir.path + "/data.dat";
    std::ofstream(data, std::ios::binary) << "^job rich\n" << (enhanced ? kPreamble : "") << "^inline on\n^field NOTE\n"
                                          << commands << "\n";
    const std::string pdf = dir.path + "/out.pdf", log = dir.path + "/job.log";
    const qvtest::ToolRun merge = qvtest::RunTool({bin + "/qvmerge", "rich", data, "-afp" + dir.path + "/", "-z" + pdf,
                                                  "-aii" + bin + "/qvmerge.ini", "-all" + log});
    const std::string logged = Slurp(log);
    EXPECT_EQ(merge.code, 0) << "case " << i << ": " << c.what << "\n" << merge.out << logged << "\n" << commands;
    for (const char* n : {"158", "161", "162", "168", "170", "171", "186", "189", "424"})
      EXPECT_EQ(logged.find(std::string("[") + n + "]"), std::string::npos) << "case " << i << ": " << c.what << "\n"
                                                                             << logged << "\n" << commands;
    const qvtest::ToolRun text = qvtest::RunTool({"pdftotext", "-raw", pdf, "-"});
    std::string missing;
    EXPECT_TRUE(InOrder(text.out, c.lines, missing)) << "case " << i << ": " << c.what << ": " << missing << "\n"
                                                     << text.out << "\n" << commands;
    EXPECT_EQ(text.out.find('\\'), std::string::npos) << "case " << i << ": " << text.out;
    const qvtest::ToolRun fonts = qvtest::RunTool({"pdffonts", pdf});
    for (const std::string& f : c.faces)
      EXPECT_TRUE(std::regex_search(fonts.out, std::regex("\\n" + f + " "))) << "case " << i << ": " << f << "\n"
                                                                            << fonts.out;
    // The commands read back to the XHTML's text and its bold and italic runs.
    EXPECT_EQ(StyledCommands(itc.out), StyledXhtml(c.xhtml)) << "case " << i << ": " << c.what << "\n" << itc.out;
    std::remove(pdf.c_str());
    std::remove(log.c_str());
  }
}

}  // namespace
