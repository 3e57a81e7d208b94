#include <string>
#include <vector>

#include "printagent/merge/data_input.h"
#include "printagent/merge/tests/merge_fixture.h"
#include "runtime/symset.h"

namespace {

class DataInputTest : public MergeTest {
 protected:
  // Every record of a file, form feeds as "<FF>"; a record that LastRecordIsValue calls
  // data is marked "<value>" before its text when values is set.
  std::vector<std::string> Records(const std::string& text, bool values = false) {
    Write("in.dat", text);
    ResetRecordReader();
    EXPECT_EQ(OpenDataInput(std::string(Path("in.dat")), 0, 0), 0);
    std::vector<std::string> out;
    std::string r;
    bool lf = false;
    for (int guard = 0; guard < 1000 && ReadRecord(r, '~', lf) >= 0; ++guard)
      out.push_back((values && LastRecordIsValue() ? "<value>" : "") + (r == "\x0C" ? "<FF>" : r));
    CloseAllInputs();
    return out;
  }
};

// Lines of every length from 1 to 120 bytes, blanks and CRs at the ends of some, past the
// C library's read-ahead of the file more than once, so that lines sit across its ends.
std::string ManyLines(std::vector<std::string>& records) {
  std::string text;
  for (int i = 0; i < 400; ++i) {
    std::string line = std::to_string(i) + std::string(static_cast<std::size_t>(i % 120), 'a' + i % 26);
    records.push_back(line);
    if (i % 7 == 0) line += "  ";
    if (i % 5 == 0) line += '\r';
    text += line + '\n';
  }
  return text;
}

TEST_F(DataInputTest, RecordsOfEachMode) {
  std::vector<std::string> many;
  const std::string manyText = ManyLines(many);
  const std::string longLine(5000, 'L');
  // The longest record the reader gives, and one byte more, which it refuses (-218).
  const std::string longest(kMaxRecordBytes, 'M');
  struct Case {
    int datamode;
    int carriage;
    std::string text;
    std::vector<std::string> records;
    int message;
    SymSetId inputSet = kSymSetNone;  // the data's set, when not the default
    int buflen = 0;                    // the reader's buffer, when not the default
  } cases[] = {
      {0, 0, "abc`def\n", {"abc", "^FIELD", "def"}, 0},
      {0, 0, "a\r\nb\rc\n", {"a", "b\rc"}, 0},
      {0, 0, "one  \n\x0Ctwo\x01\n", {"one", "<FF>", "two "}, 0},
      {0, 0, "a\nb\x1A" "c\nd\n", {"a", "b"}, 0},
      {0, 0, "a\nlast", {"a", "last"}, -219},
      {1, 0, "a,\"b,c\",,d\n", {"^FIELD", "a", "^FIELD", "b,c", "^FIELD", "", "^FIELD", "d"}, 0},
      {3, 1, "1TITLE\n0BODY\n END\n", {"<FF>", "TITLE", "", "BODY", "END"}, 0},
      {3, 1, "-X\n", {"", "", "X"}, 0},
      {3, 1, " A\n+B\n C\n", {"A\rB", "C"}, 0},
      // In a multi-byte set the second byte of a character is data, whatever its value
      // (here the field character and the terminator), and the bytes around it are too.
      {0, 0, "ab\x81\x60" "cd`e\n", {"ab\x81\x60" "cd", "^FIELD", "e"}, 0, kSymSetShiftJIS},
      {0, 0, "\x81\x7E" "x~y\n", {"\x81\x7E" "x", "y"}, 0, kSymSetShiftJIS},
      {0, 0, "\xc3\xa9t\xc3\xa9`x\n", {"\xc3\xa9t\xc3\xa9", "^FIELD", "x"}, 0, kSymSetUTF8},
      // A line longer than the buffer comes in pieces, which make one record; what ends a
      // record may sit in any piece, and a CR before LF goes although a cut parts them.
      {.datamode = 0, .carriage = 0, .text = "abcdefghij\nk\n", .records = {"abcdefghij", "k"}, .message = 0, .buflen = 4},
      {.datamode = 0, .carriage = 0, .text = "abcde`fg\n", .records = {"abcde", "^FIELD", "fg"}, .message = 0, .buflen = 4},
      {.datamode = 0, .carriage = 0, .text = "abcdef\x1Agh\n", .records = {"abcdef"}, .message = 0, .buflen = 4},
      {.datamode = 0, .carriage = 0, .text = "abc\r\nd~e\x0C" "f\n", .records = {"abc", "d", "e", "<FF>", "f"}, .message = 0, .buflen = 4},
      {.datamode = 0, .carriage = 0, .text = "a\nlongerlast", .records = {"a", "longerlast"}, .message = -219, .buflen = 4},
      // The last piece fills the buffer exactly: the end of the data is met by the next read.
      {.datamode = 0, .carriage = 0, .text = "a\nlong", .records = {"a", "long"}, .message = -219, .buflen = 4},
      {.datamode = 0, .carriage = 0, .text = "a\nlonger", .records = {"a", "longer"}, .message = -219, .buflen = 3},
      {.datamode = 0, .carriage = 0, .text = "a\nlon\n", .records = {"a", "lon"}, .message = 0, .buflen = 4},
      {.datamode = 0, .carriage = 0, .text = "a\nlong\n", .records = {"a", "long"}, .message = 0, .buflen = 4},
      {.datamode = 0, .carriage = 0, .text = "a\n\x1A", .records = {"a"}, .message = 0, .buflen = 4},
      // Whole lines, however the file's bytes are read ahead; a NUL is data.
      {0, 0, std::string("a\0b\n\0\n", 6), {std::string("a\0b", 3), std::string(1, '\0')}, 0},
      {0, 0, manyText, many, 0},
      {.datamode = 0, .carriage = 0, .text = manyText, .records = many, .message = 0, .buflen = 60},
      {0, 0, "x\n" + longLine + "\ny\n", {"x", longLine, "y"}, 0},
      {.datamode = 0, .carriage = 0, .text = "x\n" + longLine + "\ny\n", .records = {"x", longLine, "y"}, .message = 0, .buflen = 6000},
      {3, 1, " A  \r\n0B\n", {"A", "", "B"}, 0},
      {0, 0, "plain\ncaf\xc3\xa9\n", {"plain", "caf\xc3\xa9"}, 0, kSymSetUTF8},
      {0, 0, "x\n" + longest + "\ny\n", {"x", longest, "y"}, 0},
      {0, 0, "x\n" + longest + "M\ny\n", {"x"}, -218},
      // Lines that carriage control joins, and a value of comma mode, count as one record.
      {3, 1, " A\n+" + longest + "\n", {}, -218},
      {1, 0, "a,\"" + longest + "M\",b\n", {"^FIELD", "a", "^FIELD"}, -218},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    InitJobState();
    Job().active = Job().def;
    Job().active.datamode = cases[i].datamode;
    Job().active.carriagecontrol = cases[i].carriage;
    if (cases[i].inputSet != kSymSetNone) Job().active.inputsymbolset = cases[i].inputSet;
    if (cases[i].buflen != 0) Job().active.buflen = cases[i].buflen;
    EXPECT_EQ(Records(cases[i].text), cases[i].records) << "case " << i;
    if (cases[i].message != 0) {
      EXPECT_TRUE(Reported(-cases[i].message)) << "case " << i;
    }
    // A last line with its line end, or one ended by Ctrl-Z, is no fault.
    if (cases[i].message != -219) {
      EXPECT_FALSE(Reported(219)) << "case " << i;
    }
  }
}

// Each byte that ends a record, at every place in a line from its first byte to past the
// third sixteen, with data bytes of every other value around it; in line mode the field
// character is data.
TEST_F(DataInputTest, ARecordEndsAtItsStopWhereverItIs) {
  // The bytes 1 to 255 that end nothing here (blanks only inside: trailing ones go).
  std::string others;
  for (int b = 1; b < 256; ++b)
    if (b != '\n' && b != '~' && b != '`' && b != 0x0C && b != 0x1A && b != '\r' && b != ' ' && b != 0x01)
      others += static_cast<char>(b);
  struct Stop {
    char byte;
    int datamode;
    std::vector<std::string> after;  // the records the stop and the text "b" behind it give
    bool endsData = false;           // Ctrl-Z: nothing after it is read
  } stops[] = {
      {'~', 0, {"b"}},
      {'\n', 0, {"b"}},
      {'`', 0, {"^FIELD", "b"}},
      {0x0C, 0, {"<FF>", "b"}},
      {0x1A, 0, {}, true},
      {'`', 3, {}},
  };
  for (std::size_t s = 0; s < std::size(stops); ++s) {
    for (std::size_t at = 0; at <= 50; ++at) {
      UseIni("");
      InitJobState();
      Job().active = Job().def;
      Job().active.datamode = stops[s].datamode;
      std::string head;
      for (std::size_t k = 0; k < at; ++k) head += others[(k * 37 + s) % others.size()];
      const std::string text = head + stops[s].byte + "b\n" + head + "\n";
      std::vector<std::string> want;
      if (stops[s].datamode == 3) {
        want = {head + stops[s].byte + "b", head};
      } else {
        // An empty record before a terminator or a line feed is a record; before the
        // others, nothing.
        if (!head.empty() || stops[s].byte == '~' || stops[s].byte == '\n') want.push_back(head);
        want.insert(want.end(), stops[s].after.begin(), stops[s].after.end());
        if (!stops[s].endsData) want.push_back(head);
      }
      EXPECT_EQ(Records(text), want) << "stop " << s << " at " << at;
    }
  }
}

// A quoted value of comma mode is a value, whatever it holds: one that begins with the
// prefix character is data (an unquoted one stays a command), and a form feed or the field
// character inside the quotes is its own.
TEST_F(DataInputTest, QuotedCommaValuesAreValues) {
  UseIni("");
  InitJobState();
  Job().active = Job().def;
  Job().active.datamode = 1;
  const std::vector<std::string> records = Records("\"^eject\",x,\"a`b\x0C" "c\",^eject\n\"^field B\"\n", true);
  EXPECT_EQ(records, (std::vector<std::string>{"^FIELD", "<value>^eject", "^FIELD", "x", "^FIELD", "a`b\x0C" "c",
                                                "^eject", "^FIELD", "<value>^field B"}));
}

// An input opened or pushed in the middle of a file is read to its end first; then the
// file goes on with the bytes its buffer still held (here after a terminator).
TEST_F(DataInputTest, NestedInputsComeBetween) {
  struct Case {
    std::string outer;
    bool file;  // the inner input a file, else a text in memory
    std::string inner;
    std::vector<std::string> records;
  } cases[] = {
      {"a~b\nc\n", true, "x\ny\n", {"a", "x", "y", "b", "c"}},
      // The end of an input does not end a record: a last line without a line end goes
      // on with the bytes below.
      {"a~b\nc\n", false, "x\ny", {"a", "x", "yb", "c"}},
      {"a\nb\n", false, "x`y\n", {"a", "x", "^FIELD", "y", "b"}},
      {"a\nb\n", true, "x\ny\n", {"a", "x", "y", "b"}},
      {"a\nb\nc", true, "x", {"a", "xb", "c"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    InitJobState();
    Job().active = Job().def;
    Write("outer.dat", cases[i].outer);
    Write("inner.dat", cases[i].inner);
    ResetRecordReader();
    ASSERT_EQ(OpenDataInput(std::string(Path("outer.dat")), 0, 0), 0) << "case " << i;
    std::vector<std::string> got;
    std::string r;
    bool lf = false;
    ASSERT_GE(ReadRecord(r, '~', lf), 0) << "case " << i;
    got.push_back(r);
    if (cases[i].file) {
      ASSERT_EQ(OpenDataInput(std::string(Path("inner.dat")), 0, 0), 0) << "case " << i;
    } else {
      ASSERT_EQ(PushTextInput("inner", cases[i].inner, -1), 0) << "case " << i;
    }
    for (int guard = 0; guard < 100 && ReadRecord(r, '~', lf) >= 0; ++guard) got.push_back(r);
    CloseAllInputs();
    EXPECT_EQ(got, cases[i].records) << "case " << i;
  }
}

TEST_F(DataInputTest, RecursionAndDepthAreRefused) {
  Job().active = Job().def;
  Write("sub/self.dat", "x\n");
  ASSERT_EQ(OpenDataInput(std::string(Path("sub/self.dat")), 0, 0), 0);
  // The same file under another spelling of its path.
  EXPECT_EQ(OpenDataInput(std::string(Path("sub/../sub/./self.dat")), 0, 0), -14);
  EXPECT_EQ(OpenInputCount(), 1);
  CloseAllInputs();

  for (int i = 0; i < kMaxInputs; ++i) ASSERT_EQ(PushTextInput(("t" + std::to_string(i)).c_str(), "x\n", -1), 0);
  EXPECT_EQ(PushTextInput("one more", "x\n", -1), -13);
  EXPECT_TRUE(Reported(13));
  CloseAllInputs();
  EXPECT_EQ(OpenDataInput(std::string(Path("missing.dat")), 0, 0), -10);
  Write("short.dat", "a\n");
  EXPECT_EQ(OpenDataInput(std::string(Path("short.dat")), 3, 0), -192);
  EXPECT_EQ(OpenInputCount(), 0);
}

}  // namespace
