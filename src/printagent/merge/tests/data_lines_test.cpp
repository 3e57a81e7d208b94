// The data line reader: inline graphics decoded into temporary files, through the data
// input reader as a job reads them.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "port/file.h"
#include "port/tempfile.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/data_lines.h"
#include "printagent/merge/engine_utils.h"
#include "printagent/merge/im_stream.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/tests/merge_fixture.h"
#include "printagent/merge/variables.h"

namespace {

class DataLinesTest : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    Job().active = Job().def;
  }
  // The records of a data file as the data input reader delivers them.
  std::vector<std::string> Records(const std::string& text) {
    Write("in.dat", text);
    EXPECT_EQ(OpenDataInput(Path("in.dat"), 0, 0), 0);
    std::vector<std::string> out;
    std::string r;
    bool lf = false;
    while (ReadRecord(r, '\n', lf) >= 0) out.push_back(r);
    CloseAllInputs();
    return out;
  }
  // The file named by a "^graph FILE type T ..." record.
  static std::string GraphFile(const std::string& record) {
    const std::size_t from = record.find(' ') + 1;
    return record.substr(from, record.find(' ', from) - from);
  }
};

TEST_F(DataLinesTest, InlineGraphicsBecomeGraphCommands) {
  struct Case {
    std::string block;     // the lines between the data before and after
    std::string bytes;     // what the temporary file holds
    std::string type;      // the extension and type word
    std::string options;   // the option text left behind the type
  } cases[] = {
      {"^inlinegraphbegin encoding hex\n4D4d\n2A\n^inlinegraphend\n", "\x4D\x4D\x2A", "tif", ""},
      {"^InlineGraphBegin ENCODING HEX TYPE png global scale2\n4d 4D-2a\n^INLINEGRAPHEND trailing words\n",
       "\x4D\x4D\x2A", "png", "scale2"},
      // base64 of "Hello!" and of "ab" (with its padding); blanks and CR are passed over.
      {"^inlinegraphbegin type gif\nSGVs bG8h\r\nYWI=\n^inlinegraphend\n", "Hello!ab", "gif", ""},
      // An odd last hexadecimal digit is dropped; a type cannot leave the directory.
      {"^inlinegraphbegin encoding hex type ../\n414\n^inlinegraphend\n", "A", "___", ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::vector<std::string> records = Records("before\n" + cases[i].block + "after\n");
    ASSERT_EQ(records.size(), 3u) << "case " << i;
    EXPECT_EQ(records[0], "before") << "case " << i;
    EXPECT_EQ(records[2], "after") << "case " << i;
    const std::string file = GraphFile(records[1]);
    EXPECT_EQ(records[1].substr(0, 7), "^graph ") << "case " << i;
    EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(port::TempDirectory()))
        << "case " << i;
    EXPECT_EQ(std::filesystem::path(file).extension(), "." + cases[i].type) << "case " << i;
    EXPECT_EQ(records[1].substr(7 + file.size(), 6 + cases[i].type.size()), " type " + cases[i].type)
        << "case " << i;
    EXPECT_NE(records[1].find(cases[i].options), std::string::npos) << "case " << i << " " << records[1];
    EXPECT_EQ(Read(file), cases[i].bytes) << "case " << i;
  }
  // The files belong to the job and go with its temporary files.
  const std::string file = GraphFile(Records("^inlinegraphbegin encoding hex\n00\n^inlinegraphend\n")[0]);
  ASSERT_TRUE(std::filesystem::exists(file));
  RemoveTempFiles();
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(DataLinesTest, UnknownEncodingLeavesTheLinesAsData) {
  const std::vector<std::string> records =
      Records("^inlinegraphbegin encoding xyz\n4D4D\n^inlinegraphend\n");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], "Unrecognized encoding format 'xyz'");
  EXPECT_EQ(records[1], "4D4D");
  EXPECT_EQ(records[2], "^inlinegraphend");
}

TEST_F(DataLinesTest, AnUnendedBlockTakesTheRestOfTheData) {
  const std::vector<std::string> records = Records("^inlinegraphbegin encoding hex\n4D\n4D");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Read(GraphFile(records[0])), "MM");
}

TEST_F(DataLinesTest, DecodersAcrossTheBlockSize) {
  // More than one 4096-value block of each kind: 3072 bytes of base64 fill exactly one.
  const std::string dir = port::TempDirectory();
  std::string b64;
  for (int i = 0; i < 1100; ++i) b64 += "QUJD";  // "ABC" each, 4400 values
  DecodedFilePtr f = Base64Open(dir + "/qv_decoder_b64.bin", "wb");
  ASSERT_TRUE(f);
  Base64Write(b64.data(), 1, b64.size(), f.get());
  ASSERT_EQ(Base64Close(std::move(f)), 0);
  std::string want;
  for (int i = 0; i < 1100; ++i) want += "ABC";
  EXPECT_EQ(Read(dir + "/qv_decoder_b64.bin"), want);
  std::filesystem::remove(dir + "/qv_decoder_b64.bin");

  std::string hex;
  for (int i = 0; i < 2500; ++i) hex += "4a";
  f = HexOpen(dir + "/qv_decoder_hex.bin", "wb");
  ASSERT_TRUE(f);
  HexWrite(hex.data(), 1, hex.size(), f.get());
  ASSERT_EQ(HexClose(std::move(f)), 0);
  EXPECT_EQ(Read(dir + "/qv_decoder_hex.bin"), std::string(2500, 'J'));
  std::filesystem::remove(dir + "/qv_decoder_hex.bin");
  EXPECT_FALSE(HexOpen(dir + "/no/such/dir/x", "wb"));
}

// Lines are cut after their line feed or at the size limit, whatever the bytes (a NUL
// included) and wherever the stream's own read-ahead ends; a byte pushed back is read
// again first.
TEST_F(DataLinesTest, DataGetsCutsLinesAtTheirEndOrTheLimit) {
  std::string longLine(70000, 'x');  // past the stream's read-ahead
  longLine += '\n';
  const std::string text = std::string("ab\0c\n\nlast", 10) + "\n" + longLine + "tail";
  struct Case {
    std::size_t limit;
    bool pushBack;
    std::vector<std::string> want;
  } cases[] = {
      {100000, false, {std::string("ab\0c\n", 5), "\n", "last\n", longLine, "tail"}},
      {3, false, {"ab", std::string("\0c", 2), "\n", "\n", "la", "st", "\n"}},
      {100000, true, {std::string("ab\0c\n", 5), "\n", "last\n", longLine, "tail"}},
  };
  for (const Case& c : cases) {
    port::File f = port::File::Open(Write("lines.dat", text), "rb");
    ASSERT_TRUE(f);
    if (c.pushBack) std::ungetc(std::getc(f.get()), f.get());
    std::vector<std::string> got;
    std::string line;
    while (got.size() < c.want.size() && DataGets(line, c.limit, f.get())) got.push_back(line);
    EXPECT_EQ(got, c.want) << "limit " << c.limit;
  }
  std::string line;
  EXPECT_FALSE(DataGets(line, 100, nullptr));
}

// A line longer than the reader's buffer (20 bytes here) is read in pieces. Only a piece
// that begins a line is a line to replace, an inline graphic's begin or end line: data
// that carries the prefix where the line was cut stays data. The rest of a long begin
// line is its options.
TEST_F(DataLinesTest, OnlyAPieceThatBeginsALineIsChecked) {
  Job().active.buflen = 20;
  ASSERT_EQ(SetVar(kScopeGroup, "!Replace!", "1"), 0);
  ASSERT_EQ(SetVar(kScopeGroup, "!Replace!^x", "replaced"), 0);
  ResetLineReplacement();
  const std::string x20(20, 'x');
  const std::vector<std::string> records =
      Records(x20 + "^inlinegraphbegin encoding hex\n" + x20 + "^x\n^x\n" + x20 + "^inlinegraphend\n");
  EXPECT_EQ(records, (std::vector<std::string>{x20 + "^inlinegraphbegin encoding hex", x20 + "^x", "replaced",
                                               x20 + "^inlinegraphend"}));
  ResetLineReplacement();

  // A begin line of 31 bytes keeps its encoding; an encoded line whose second piece
  // begins with the end keyword goes on (its hexadecimal digits e, a, e, d included).
  const std::vector<std::string> graphic =
      Records("^inlinegraphbegin encoding hex\n" + std::string(10, '4') + std::string(10, '1') +
              "^inlinegraphend\n42\n^inlinegraphend\nafter\n");
  ASSERT_EQ(graphic.size(), 2u);
  EXPECT_EQ(graphic[1], "after");
  EXPECT_EQ(Read(GraphFile(graphic[0])), "DDDDD\x11\x11\x11\x11\x11\xEA\xED" "B");
}
}  // namespace
