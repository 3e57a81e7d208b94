// RTF that pandoc writes, read through a position into a stream, archived, read back and
// written again by the built qvtext_convert --stream, as pandoc reads it: the same
// paragraphs, strong and emphasis runs and text (pandoc's JSON of both compared), and the
// stream's plain text equal to pandoc's plain text (blank lines normalised).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "lib/richtext/tests/tool_fixture.h"

namespace {

// Lines without trailing blanks, blank lines dropped.
std::string Lines(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) out += line + "\n";
  }
  return out;
}

TEST(TextStreamOracle, PandocRtfThroughAStreamReadsAsPandocReadsIt) {
  // Plain ASCII (pandoc drops the character after a \uN? it wrote itself); no headings,
  // whose outline levels the RTF writer does not keep, and no lists, whose bullets the
  // reader reads as its own character.
  const char* const documents[] = {
      "Hello **bold** and *italic* world.\n\nA second paragraph.\n",
      "Second *paragraph with **both** kinds* here.\n\n**Bold paragraph.**\n\nplain *end*\n",
      "> Quoted and indented.\n\nBraces {x} and back\\\\slash.\n\n*a* **b** ***c*** d\n",
  };
  for (size_t i = 0; i < std::size(documents); ++i) {
    TempDir dir("qvtextoracle");
    const std::string md = dir.path + "/in.md", rtf = dir.path + "/in.rtf", ours = dir.path + "/ours.rtf";
    std::ofstream(md) << documents[i];
    ASSERT_EQ(qvtest::RunTool({"pandoc", "-s", "-f", "markdown", "-t", "rtf", "-o", rtf, md}).code, 0) << i;
    const qvtest::ToolRun written = qvtest::RunTool({kConvert, "rtf", "rtf", "--stream", rtf});
    ASSERT_EQ(written.code, 0) << i << " " << written.out;
    std::ofstream(ours, std::ios::binary) << written.out;
    const qvtest::ToolRun theirs = qvtest::RunTool({"pandoc", "-f", "rtf", "-t", "json", rtf});
    const qvtest::ToolRun back = qvtest::RunTool({"pandoc", "-f", "rtf", "-t", "json", ours});
    ASSERT_EQ(theirs.code, 0) << i;
    ASSERT_EQ(back.code, 0) << i << " " << back.out;
    EXPECT_EQ(back.out, theirs.out) << i;

    const qvtest::ToolRun plain = qvtest::RunTool({"pandoc", "-f", "rtf", "-t", "plain", "--wrap=none", rtf});
    const qvtest::ToolRun text = qvtest::RunTool({kConvert, "rtf", "text", "--stream", rtf});
    ASSERT_EQ(text.code, 0) << i << " " << text.out;
    EXPECT_EQ(Lines(text.out), Lines(plain.out)) << i;
  }
}

}  // namespace
