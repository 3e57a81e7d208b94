// The report reader: page rules, split points, delimited records and field-nominated
// input.
#include "transform/tests/transform_fixture.h"

namespace {

using transtest::Agent;

// The common tail for tests that look at pages or lines instead of written text: one item and an
// empty default script. An O record and any P or F record go in front of it, and the definition
// must then load with 0.
constexpr char kItemScript[] = "E x * '' 1 1 * 0 0 0 0 ''\n#startscript *\n#endscript\n";

// The pages TransPageO cuts the input into, each line without its line end.
std::vector<std::vector<std::string>> Pages(Agent& a, const std::string& input) {
  // SetInput also copies skipLines into skipLeft, so a test that skips lines must set skipLines
  // before calling this.
  a.SetInput(input);
  std::vector<std::vector<std::string>> pages;
  // The guard bounds the loop at 100 pages, so a reader that never reports the end fails the
  // comparison instead of hanging the test.
  for (int guard = 0; guard < 100; ++guard) {
    TransPage page;
    int deferred = 0;
    const int rc = TransPageO(a.c, page, deferred);
    // 3 means the input was already used up and page holds nothing to keep. Another nonzero code
    // fails the test and ends the loop with the pages gathered so far.
    if (rc == 3) break;
    EXPECT_EQ(rc, 0);
    if (rc != 0) break;
    std::vector<std::string> lines;
    for (std::string l : page.lines) {
      // The line end goes only when there is one: the last line of an input may lack it.
      if (!l.empty() && l.back() == '\n') l.pop_back();
      lines.push_back(l);
    }
    pages.push_back(lines);
    // deferred 3 reports the end of the input along with a good page. The page is therefore stored
    // first, and no further call is made.
    if (deferred == 3) break;
  }
  return pages;
}

using PageList = std::vector<std::vector<std::string>>;

TEST(TransReader, PageRules) {
  // Under U the control character only starts a page and stays in the line, under P it is taken
  // off and acted on. In the full carriage control case 1 starts a page, 0 puts an empty line
  // before C, and + lays "  x" over "C" to give "C x" before the next 1 starts the page with D.
  struct {
    const char* name;
    const char* options;
    int skip;
    std::string input;
    PageList pages;
  } cases[] = {
      {"form feed splits a line", "O ' N 0 N N N N O\n", 0, "a\nabc\fdef\ng\n", {{"a", "abc"}, {"def", "g"}}},
      {"form feed lines", "O ' N 0 N N N N O\n", 0, "a\n\f\nb\n\f\n", {{"a"}, {"b"}}},
      {"several form feeds in a line", "O ' N 0 N N N N O\n", 0, "a\fb\fc\n", {{"a"}, {"b"}, {"c"}}},
      {"form feed line dropped (Y)", "O ' Y 0 N N N N O\n", 0, "a\nx\fy\nb\n", {{"a"}, {"b"}}},
      {"fixed length", "O ' N 2 N N N N O\n", 0, "a\nb\nc\n", {{"a", "b"}, {"c"}}},
      {"carriage control 1", "O ' N 0 U N N N O\n", 0, "1a\nb\n1c\n", {{"1a", "b"}, {"1c"}}},
      {"full carriage control", "O ' N 0 P N N N O\n", 0, "1A\n B\n0C\n+  x\n1D\n", {{"A", "B", "", "C x"}, {"D"}}},
      {"overprint lengthens", "O ' N 0 P N N N O\n", 0, " ab\n+   cd\n", {{"ab cd"}}},
      {"unknown control dropped", "O ' N 0 P N N N O\n", 0, " a\nZb\n\n c\n", {{"a", "", "c"}}},
      {"skip lines", "O ' N 0 N N N N O\n", 2, "x\ny\na\n", {{"a"}}},
      {"CR LF lines", "O ' N 2 N N N N O\n", 0, "a\r\nb\r\n", {{"a", "b"}}},
      {"Ctrl-Z ends", "O ' N 0 N N N N O\n", 0, "a\nb\n\x1a" "c\n", {{"a", "b"}}},
  };
  for (const auto& tc : cases) {
    Agent a;
    ASSERT_EQ(a.Load(tc.options + std::string(kItemScript)), 0) << tc.name;
    a.c.skipLines = tc.skip;
    a.c.skipLeft = tc.skip;
    EXPECT_EQ(Pages(a, tc.input), tc.pages) << tc.name;
  }
  // Overprinting fills only the blanks of the line before.
  Agent a;
  ASSERT_EQ(a.Load("O ' N 0 P N N N O\n" + std::string(kItemScript)), 0);
  // Without their control characters the lines are "C  D" and "xyzw". Columns 1 and 4 keep C and
  // D, while the blanks in columns 2 and 3 take y and z.
  EXPECT_EQ(Pages(a, " C  D\n+xyzw\n"), (PageList{{"CyzD"}}));
}

TEST(TransReader, PageRecords) {
  struct {
    const char* name;
    const char* records;
    std::string input;
    PageList pages;
  } cases[] = {
      // The first match with an offset of 0 or below starts no page.
      {"offset 0: the matching line starts the next page", "P 'HEAD' 1 10 0\n", "HEAD\na\nHEAD\nb\n", {{"HEAD", "a"}, {"HEAD", "b"}}},
      {"offset 1: the matching line ends the page", "P 'END' 1 10 1\n", "a\nEND\nb\nEND\n", {{"a", "END"}, {"b", "END"}}},
      {"offset 2: one more line", "P 'END' 1 10 2\n", "a\nEND\nt\nb\n", {{"a", "END", "t"}, {"b"}}},
      {"offset -1 keeps a line back", "P 'X' 1 10 -1\n", "X\na\nb\nX\nc\n", {{"X", "a"}, {"b", "X", "c"}}},
  };
  for (const auto& tc : cases) {
    Agent a;
    ASSERT_EQ(a.Load("O ' I 0 N N N N O\n" + std::string(tc.records) + kItemScript), 0) << tc.name;
    EXPECT_EQ(Pages(a, tc.input), tc.pages) << tc.name;
  }
  Agent before;
  ASSERT_EQ(before.Load("O ' I 0 N N N N O\nP 'X' 1 10 -3\n" + std::string(kItemScript)), 0);
  before.SetInput("X\na\nX\n");
  // Clearing firstPage takes away the exemption of the first match. Neither X has three lines
  // before it, so offset -3 points ahead of the input and 217 is expected.
  before.c.firstPage = false;
  TransPage page;
  int deferred = 0;
  EXPECT_EQ(TransPageO(before.c, page, deferred), 217);
}

// The output files a run makes: the scripts write one line per page.
std::vector<std::string> SplitRun(const std::string& splitRecord, const std::string& input) {
  Agent a;
  // The 1 in the O record makes one-line pages and the script writes v once for each, so the files
  // can be compared with the input line by line.
  const std::string def = "O ' N 1 N N Y N O\n" + splitRecord + "E v * '' 1 1 1 0 9 0 0 ''\n#startscript *\n@v\n#endscript\n";
  EXPECT_EQ(a.Load(def), 0);
  a.SetInput(input);
  std::vector<std::string> files;
  for (int guard = 0; guard < 20; ++guard) {
    // The same context and sink serve the whole run. Without emptying the sink, each file would
    // also carry the text of those before it.
    a.sink.text.clear();
    const int rc = TransRunLoop(a.c);
    files.push_back(a.sink.text);
    // -1 means a split point was reached and another call continues with the next file. The run
    // has to finish with 3, the end of the input.
    if (rc != -1) {
      EXPECT_EQ(rc, 3);
      break;
    }
  }
  return files;
}

TEST(TransReader, SplitPoints) {
  // Offset 0: the matching line starts the next file, but not on the input's first line.
  EXPECT_EQ(SplitRun("F 'INV' 1 10 0\n", "INV1\na\nINV2\nb\n"), (std::vector<std::string>{"INV1\na\n", "INV2\nb\n"}));
  // Offset -1: the line before the matching one starts the next file.
  EXPECT_EQ(SplitRun("F 'INV' 1 10 -1\n", "h\nINV1\na\nh\nINV2\n"),
            (std::vector<std::string>{"h\nINV1\na\n", "h\nINV2\n"}));
  // Offset 2: the second line after the matching one starts the next file.
  EXPECT_EQ(SplitRun("F 'END' 1 10 2\n", "a\nEND\nt\nb\n"), (std::vector<std::string>{"a\nEND\nt\n", "b\n"}));
  // An offset that reaches past the lines held is refused.
  Agent a;
  // Smaller than the five lines that the offset -5 reaches back, so the match on X must give 232.
  a.c.lookAhead = 2;
  ASSERT_EQ(a.Load("O ' N 1 N N N N O\nF 'X' 1 10 -5\n" + std::string(kItemScript)), 0);
  a.c.firstSplit = false;
  a.SetInput("a\nX\n");
  std::string line;
  EXPECT_EQ(TransReadInputLine(a.c, line), 232);
}

TEST(TransReader, DelimitedRecords) {
  Agent a;
  ASSERT_EQ(a.Load("O ' N 1 N N N N C;\nE a\nE b\nE c\n#startscript *\n#endscript\n"), 0);
  // A separator or a line end inside quotes belongs to the field. The second record therefore
  // spans two input lines, and three records come out of four lines.
  a.SetInput("1;'x;y';3\n'two\nlines';b;c\nlast;;\n");
  std::string record;
  ASSERT_EQ(TransRecordC(a.c, record), 0);
  EXPECT_EQ(record, "1;'x;y';3\n");
  ASSERT_EQ(TransRecordC(a.c, record), 0);
  EXPECT_EQ(record, "'two\nlines';b;c\n");
  ASSERT_EQ(TransRecordC(a.c, record), 0);
  EXPECT_EQ(TransRecordC(a.c, record), 3);
  Agent open;
  ASSERT_EQ(open.Load("O ' N 1 N N N N C;\nE a\n#startscript *\n#endscript\n"), 0);
  open.SetInput("'never closed\n");
  EXPECT_EQ(TransRecordC(open.c, record), 170 - kTransLogged);  // logged with the record and line
  Agent longRecord;
  ASSERT_EQ(longRecord.Load("O ' N 1 N N N N C;\nE a\n#startscript *\n#endscript\n"), 0);
  // The two lines are 9 and 11 bytes and each fits the limit alone, but the quote joins them into
  // a record of 20 bytes. That gives 193, the code for the record, not the 169 of a single long
  // line.
  longRecord.c.recordSize = 16;
  longRecord.SetInput("'0123456\n789012345'\n");
  EXPECT_EQ(TransRecordC(longRecord.c, record), 193);
}

TEST(TransReader, FieldNominatedInput) {
  Agent a;
  const std::string def =
      "O ' N 1 N N N N F\n"
      "#startscript *\n#endscript\n"
      "#startscript inv\n[@name.|@empty.|@total.]\n#endscript\n";
  // The field name has two lines, and empty has none. The page command ends the first page: name
  // then takes its new value B, while the global total still gives 9 and the form inv stays in use
  // without being named again.
  const std::string out = a.Run(def,
                                "^form inv\n^field name\nAcme\nLtd\n^field empty\n^global total\n9\n^page 1\n"
                                "^field name\nB\n");
  EXPECT_EQ(out, "[Acme\nLtd||9]\n[B||9]\n");
}

TEST(TransReader, LineTooLong) {
  Agent a;
  ASSERT_EQ(a.Load("O ' N 0 N N N N O\nE x * '' 1 1 1 0 0 0 0 ''\n#startscript *\n#endscript\n"), 0);
  a.c.recordSize = 8;
  a.SetInput("123456\n");  // 7 bytes with its line end: record size - 1
  std::string line;
  EXPECT_EQ(TransReadInputLine(a.c, line), 169);
}

// Lines that cross the reader's blocks, a CR LF split between two of them included.
TEST(TransReader, LinesAcrossBlocks) {
  // With the CR the first line fills exactly 65536 bytes, one block, so its LF is the first byte
  // of the next. The second line, 70001 bytes with its LF, is longer than a block and must be
  // joined from two.
  const std::string first(65535, 'a');
  transtest::TextStream in(first + "\r\n" + std::string(70000, 'b') + "\nlast");
  TransTextReader reader(in.get());
  std::string line;
  ASSERT_EQ(reader.ReadLine(line, 200000), 0);
  EXPECT_EQ(line, first + "\n");
  ASSERT_EQ(reader.ReadLine(line, 200000), 0);
  EXPECT_EQ(line.size(), 70001u);
  ASSERT_EQ(reader.ReadLine(line, 200000), 0);
  // The text ends without a line end, and the last line still arrives with 0. Only the next call
  // gives 3.
  EXPECT_EQ(line, "last");
  EXPECT_EQ(reader.ReadLine(line, 200000), 3);
  // 100 characters and the LF make 101 bytes, one more than the limit of 100.
  transtest::TextStream longLine(std::string(100, 'x') + "\n");
  TransTextReader bounded(longLine.get());
  EXPECT_EQ(bounded.ReadLine(line, 100), 169);
}

}  // namespace
