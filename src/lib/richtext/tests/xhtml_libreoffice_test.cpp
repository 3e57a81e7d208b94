// XHTML as LibreOffice Writer writes it from the flat ODT fixtures: its plain text through
// qvtext_convert equals pandoc's, the rewritten document of the pre-pass is XML that
// xmllint accepts, and both passes into in-line commands succeed. XHTML written as RTF by
// qvtext_convert, opened by LibreOffice: each paragraph with its own alignment and indent.
#include <gtest/gtest.h>

#include <fstream>

#include "lib/richtext/testing/call_sink.h"
#include "lib/richtext/tests/text_fixture.h"
#include "lib/richtext/tests/tool_fixture.h"
#include "lib/richtext/xhtml_in.h"
#include "lib/richtext/xhtml_inline.h"
#include "lib/richtext/xhtml_text.h"

namespace {

TEST(XhtmlLibreOffice, ItsXhtmlReadsAsPandocReadsIt) {
  TempDir dir("qvlo");
  ASSERT_FALSE(dir.path.empty());
  const std::vector<std::string> fixtures = {"styled", "letter"};
  std::vector<std::string> files;
  for (const std::string& f : fixtures) files.push_back(std::string(QV_TEST_DATA) + "/" + f + ".fodt");
  const qvtest::ToolRun run = Soffice(dir, "html:XHTML Writer File:UTF8", files);
  ASSERT_EQ(run.code, 0) << run.out;
  const std::string convert = std::string(QV_BIN_DIR) + "/qvtext_convert";
  for (size_t i = 0; i < fixtures.size(); ++i) {
    const std::string html = dir.path + "/out/" + fixtures[i] + ".html";
    const qvtest::ToolRun ours = qvtest::RunTool({convert, "xhtml", "plain", html});
    const qvtest::ToolRun pandoc = qvtest::RunTool({"pandoc", "-f", "html", "-t", "plain", "--wrap=none", html});
    ASSERT_EQ(ours.code, 0) << "fixture " << fixtures[i] << ": " << ours.out;
    ASSERT_EQ(pandoc.code, 0) << pandoc.out;
    EXPECT_EQ(Fold(ours.out), Fold(pandoc.out)) << "fixture " << fixtures[i];
    EXPECT_NE(ours.out.find("\n\n"), std::string::npos) << "fixture " << fixtures[i] << ": paragraphs\n" << ours.out;

    const std::string bytes = Slurp(html);
    const qvString source = qvTextFromUtf8(bytes.data(), bytes.size());
    qvTextXHTMLIn reader(source);
    qvTextCallSink sink;
    reader.Setup(&sink);
    reader.Translate();
    const std::string rewritten = dir.path + "/" + fixtures[i] + ".pre.xml";
    std::ofstream(rewritten, std::ios::binary) << qvTextToUtf8(reader.Document());
    const qvtest::ToolRun lint = qvtest::RunTool({"xmllint", "--noout", rewritten});
    EXPECT_EQ(lint.code, 0) << "fixture " << fixtures[i] << ": " << lint.out;

    qvTextInlineSettings settings;
    settings.paragraphFormatting = 1;
    settings.paragraph = settings.line = qvString(u"\\n.\n");
    const qvTextInlineResult itc = qvTextXHTMLToInline(source, settings);
    EXPECT_FALSE(itc.text.IsEmpty()) << "fixture " << fixtures[i];
  }
  // The margin in the body's style attribute (the page's, 2 cm) makes the tab text; the
  // paragraphs' margins are in class rules, which the reader does not read.
  const std::string letter = Slurp(dir.path + "/out/letter.html");
  qvTextInlineSettings settings;
  settings.paragraphFormatting = 1;
  EXPECT_EQ(TextUtf8(qvTextXHTMLToInline(qvTextFromUtf8(letter.data(), letter.size()), settings).tabText), "0.79 in");
}

// Each paragraph's alignment and left indent, from its style, as LibreOffice reads our RTF
// of an XHTML document and saves it as flat ODT: the alignment and the indent stay on the
// paragraph that gave them, the one before keeps its own (a left paragraph has no style of
// its own, or a start alignment and no indent).
TEST(XhtmlLibreOffice, OurRtfOfXhtmlKeepsEachParagraphsAlignmentAndIndent) {
  TempDir dir("qvlo");
  ASSERT_FALSE(dir.path.empty());
  const std::string xhtml = dir.path + "/paragraphs.xhtml";
  std::ofstream(xhtml, std::ios::binary)
      << "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Left one</p><p style=\"text-align:center\">Centred two</p>"
         "<p style=\"margin-left:1in\">Indented three</p><p style=\"text-align:right\">Right four</p><p>Left five</p></body></html>";
  const qvtest::ToolRun rtf = qvtest::RunTool({kConvert, "xhtml", "rtf", xhtml});
  ASSERT_EQ(rtf.code, 0) << rtf.out;
  const std::string ours = dir.path + "/paragraphs.rtf";
  std::ofstream(ours, std::ios::binary) << rtf.out;
  const qvtest::ToolRun run = Soffice(dir, "fodt", {ours});
  ASSERT_EQ(run.code, 0) << run.out;
  const std::string fodt = dir.path + "/out/paragraphs.fodt";
  struct Case {
    const char* text;
    const char* align;   // fo:text-align, "" when the paragraph has none
    const char* margin;  // fo:margin-left
  } const cases[] = {
      {"Left one", "start", "0in"}, {"Centred two", "center", "0in"}, {"Indented three", "start", "1in"},
      {"Right four", "end", "0in"}, {"Left five", "start", "0in"},
  };
  const auto property = [&](const char* text, const char* name) {
    const std::string props = "//*[local-name()='style'][@*[local-name()='name']=//*[local-name()='p'][.='" + std::string(text) +
                              "']/@*[local-name()='style-name']]/*[local-name()='paragraph-properties']";
    return qvtest::RunTool({"xmllint", "--xpath", "string(" + props + "/@*[local-name()='" + name + "'])", fodt}).out;
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const qvtest::ToolRun found = qvtest::RunTool(
        {"xmllint", "--xpath", "count(//*[local-name()='p'][.='" + std::string(cases[i].text) + "'])", fodt});
    ASSERT_EQ(found.out, "1\n") << "case " << i << "\n" << rtf.out;
    std::string align = property(cases[i].text, "text-align"), margin = property(cases[i].text, "margin-left");
    if (align.empty() || align == "\n") align = "start\n";
    if (margin.empty() || margin == "\n") margin = "0in\n";
    EXPECT_EQ(align, std::string(cases[i].align) + "\n") << "case " << i << " (" << cases[i].text << ")\n" << rtf.out;
    EXPECT_EQ(margin, std::string(cases[i].margin) + "\n") << "case " << i << " (" << cases[i].text << ")\n" << rtf.out;
  }
}

}  // namespace
