// XHTML as LibreOffice Writer writes it from the flat ODT fixtures: its plain text through
// qvtext_convert equals pandoc's, the rewritten document of the pre-pass is XML that
// xmllint accepts, and both passes into in-line commands succeed.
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

}  // namespace
