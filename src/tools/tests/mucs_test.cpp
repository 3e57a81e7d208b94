// The translation table utility: the five notations, the skipped lines and codes, the
// reverse option and the table file, as the library parses them and as the built QvMucs
// writes them (read back by the runtime's table file reader); a table Python's cp1252
// codec writes, and the tables tools/gen-symset-tables makes, read back equal.
#include <gtest/gtest.h>

#include "runtime/symset_tablefile.h"
#include "tools/mucs.h"
#include "tools/tests/tool_run.h"

namespace {

using tools_test::ReadText;
using tools_test::RunTool;
using tools_test::TempDir;
using tools_test::ToolPath;
using tools_test::WriteText;

std::string PairsText(const std::vector<SymSetPair>& pairs) {
  std::string s;
  char item[16];
  for (const SymSetPair& p : pairs) {
    std::snprintf(item, sizeof item, "%04X>%04X ", p.source, p.target);
    s += item;
  }
  return s;
}

TEST(Mucs, NotationsGiveTheirPairs) {
  struct Case {
    MucsNotation notation;
    bool reverse;
    const char* text;
    const char* pairs;
  } cases[] = {
      {MucsNotation::kHex, false, "0x9C4F=0x9D3F\n", "9C4F>9D3F "},
      {MucsNotation::kUnicode, false, "0x9C4F\t0x9D3F\t# a comment\n", "9C4F>9D3F "},
      {MucsNotation::kDecimal, false, "40015=40255\n", "9C4F>9D3F "},
      {MucsNotation::kBytes, false, "156079=157063\n", "9C4F>9D3F "},
      {MucsNotation::kCmap, false, "<0020> <0022> <0041>\n", "0020>0041 0021>0042 0022>0043 "},
      {MucsNotation::kCmap, false, "<0030> <0031> 65\n", "0030>0041 0031>0042 "},
      // Three lines, one of them to 0xFFFF: two pairs.
      {MucsNotation::kHex, false, "0x0041=0x0061\n0x0042=0xFFFF\n0x0043=0x0063\n", "0041>0061 0043>0063 "},
      // Both bytes 255 is 0xFFFF after the conversion: neither counted nor written.
      {MucsNotation::kBytes, false, "065000=255255\n065001=000066\n", "4101>0042 "},
      // Byte parts above 255 and codes past 16 bits are skipped.
      {MucsNotation::kBytes, false, "065300=000066\n", ""},
      {MucsNotation::kDecimal, false, "70000=65\n65=70000\n66=67\n", "0042>0043 "},
      {MucsNotation::kHex, false, "0x10041=0x0061\n", ""},
      // Ranges backwards or running past 0xFFFF are skipped.
      {MucsNotation::kCmap, false, "<0022> <0020> <0041>\n<0020> <0022> <FFFE>\n", ""},
      // A last line without its line end is read as well; lines that do not parse are skipped.
      {MucsNotation::kHex, false, "junk\n\n0x0041=0x0061\n0x0042=0x0062", "0041>0061 0042>0062 "},
      {MucsNotation::kCmap, false, "<0020> <0021> <0041>\r\n<0030> <0030> 66", "0020>0041 0021>0042 0030>0042 "},
      {MucsNotation::kHex, true, "0x0041=0x0061\n", "0061>0041 "},
      {MucsNotation::kCmap, true, "<0020> <0021> <0041>\n", "0041>0020 0042>0021 "},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    MucsOptions o;
    o.notation = cases[i].notation;
    o.reverse = cases[i].reverse;
    EXPECT_EQ(PairsText(MucsTextPairs(cases[i].text, o)), cases[i].pairs) << "case " << i;
  }
}

TEST(Mucs, PairLinesInEachNotation) {
  struct Case {
    MucsNotation notation;
    SymSetPair pair;
    const char* line;
  } cases[] = {
      {MucsNotation::kHex, {0x9C4F, 0x9D3F}, "0x9C4F=0x9D3F\n"},
      {MucsNotation::kUnicode, {0x9C4F, 0x9D3F}, "0x9C4F\t0x9D3F\n"},
      {MucsNotation::kDecimal, {40015, 200}, "40015=00200\n"},
      {MucsNotation::kBytes, {0x9C4F, 0x9D3F}, "156079=157063\n"},
      {MucsNotation::kCmap, {0x20, 0x41}, "<0020> <0020> <0041>\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    MucsOptions o;
    o.notation = cases[i].notation;
    EXPECT_EQ(MucsPairLine(cases[i].pair, o), cases[i].line) << "case " << i;
  }
}

// The built program: text to table file and back, with and without -rev.
TEST(Mucs, ProgramWritesTablesAndTextBack) {
  TempDir dir;
  WriteText(dir.path / "in.txt", "0x0041=0x0061\n0x0042=0xFFFF\n0x0043=0x0063\n");
  auto r = RunTool({ToolPath("QvMucs"), "in.txt", "out.tbl", "-bin", "-dh"}, dir.path);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("UCS Translation Table File Utility"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("File creation is successful."), std::string::npos) << r.out;
  EXPECT_EQ(ReadText(dir.path / "out.tbl"), "Items:2\n0041 0061 0043 0063 \n");
  r = RunTool({ToolPath("QvMucs"), "in.txt", "rev.tbl", "-rev"}, dir.path);
  EXPECT_EQ(ReadText(dir.path / "rev.tbl"), "Items:2\n0061 0041 0063 0043 \n");
  // Back with -txt -rev: each pair in its order before the reversal.
  r = RunTool({ToolPath("QvMucs"), "rev.tbl", "back.txt", "-txt", "-rev"}, dir.path);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadText(dir.path / "back.txt"), "0x0041=0x0061\n0x0043=0x0063\n");
  r = RunTool({ToolPath("QvMucs"), "out.tbl", "dec.txt", "-txt", "-di"}, dir.path);
  EXPECT_EQ(ReadText(dir.path / "dec.txt"), "00065=00097\n00067=00099\n");
  // The last line of a text without its line end goes into the table too.
  WriteText(dir.path / "open.txt", "0x0041=0x0061\n0x0043=0x0063");
  r = RunTool({ToolPath("QvMucs"), "open.txt", "open.tbl"}, dir.path);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadText(dir.path / "open.tbl"), "Items:2\n0041 0061 0043 0063 \n");
  // A file that is not a table, and a missing input: failure, nothing written.
  r = RunTool({ToolPath("QvMucs"), "in.txt", "bad.txt", "-txt"}, dir.path);
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.out.find("Err: File creation not successful."), std::string::npos) << r.out;
  EXPECT_FALSE(tools_test::fs::exists(dir.path / "bad.txt"));
  r = RunTool({ToolPath("QvMucs"), "missing.txt", "x.tbl"}, dir.path);
  EXPECT_EQ(r.status, 255);
  // Without two file names: the usage text, status 0.
  r = RunTool({ToolPath("QvMucs"), "only.txt"}, dir.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Usage: QvMucs srcFileName destFilename"), std::string::npos) << r.out;
}

// Python's cp1252 codec writes the Unicode mapping table (format A); QvMucs -bin -du
// turns it into a table file that the runtime's reader gives as the codec's own pairs,
// and -txt -du gives the text back.
TEST(Mucs, Cp1252TableFromPythonReadsBackEqual) {
  TempDir dir;
  const std::string script =
      "import sys\n"
      "out = open(sys.argv[1], 'w', newline='\\n')\n"
      "want = open(sys.argv[2], 'w', newline='\\n')\n"
      "for b in range(256):\n"
      "    try:\n"
      "        u = bytes([b]).decode('cp1252')\n"
      "    except UnicodeDecodeError:\n"
      "        out.write('0x%02X\\t\\t#UNDEFINED\\n' % b)\n"
      "        continue\n"
      "    out.write('0x%02X\\t0x%04X\\t#%s\\n' % (b, ord(u), 'char'))\n"
      "    want.write('0x%04X\\t0x%04X\\n' % (b, ord(u)))\n";
  WriteText(dir.path / "make.py", script);
  ASSERT_EQ(RunTool({"python3", "make.py", "cp1252.txt", "want.txt"}, dir.path).status, 0);
  auto r = RunTool({ToolPath("QvMucs"), "cp1252.txt", "cp1252.tbl", "-bin", "-du"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<SymSetPair> pairs;
  std::string error;
  ASSERT_TRUE(SymSetParseTableFile(ReadText(dir.path / "cp1252.tbl"), pairs, error)) << error;
  ASSERT_EQ(pairs.size(), 251u);  // cp1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined
  std::string want;
  for (const SymSetPair& p : pairs) {
    MucsOptions o;
    o.notation = MucsNotation::kUnicode;
    want += MucsPairLine(p, o);
  }
  EXPECT_EQ(want, ReadText(dir.path / "want.txt"));
  r = RunTool({ToolPath("QvMucs"), "cp1252.tbl", "back.txt", "-txt", "-du"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadText(dir.path / "back.txt"), ReadText(dir.path / "want.txt"));
}

}  // namespace

namespace {

// Every table the build made (tools/gen-symset-tables, into the tree's share/tables):
// turned into text and back in each notation that holds any code, it is the same file
// again.
TEST(Mucs, GeneratedTablesReadBackEqual) {
  TempDir dir;
  const tools_test::fs::path tables = tools_test::fs::path(QV_SHARE_DIR) / "tables";
  std::vector<tools_test::fs::path> files;
  for (const auto& e : tools_test::fs::directory_iterator(tables))
    if (e.path().extension() == ".tbl") files.push_back(e.path());
  ASSERT_GT(files.size(), 10u);
  std::sort(files.begin(), files.end());
  const char* notations[] = {"-dh", "-du", "-di", "-db"};
  for (std::size_t n = 0; n < std::size(notations); ++n) {
    const char* notation = notations[n];
    // One run of each notation over every table would take long under the sanitizers:
    // the notations take turns over the files.
    for (std::size_t i = n; i < files.size(); i += std::size(notations)) {
      const std::string name = files[i].filename().string();
      auto r = RunTool({ToolPath("QvMucs"), files[i].string(), "t.txt", "-txt", notation}, dir.path);
      ASSERT_EQ(r.status, 0) << name << " " << notation << r.out;
      r = RunTool({ToolPath("QvMucs"), "t.txt", "t.tbl", "-bin", notation}, dir.path);
      ASSERT_EQ(r.status, 0) << name << " " << notation << r.out;
      EXPECT_EQ(ReadText(dir.path / "t.tbl"), ReadText(files[i])) << name << " " << notation;
    }
  }
}

}  // namespace
