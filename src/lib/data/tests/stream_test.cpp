// The data stream: command lines, words, values and lines read from a file in binary
// mode, and what the writers put out.
#include <gtest/gtest.h>

#include "lib/data/tests/data_test_support.h"
#include "lib/platform/stream_file.h"

namespace {

// A data stream over a file holding bytes, opened as data files open theirs.
class StreamOver {
 public:
  explicit StreamOver(const std::string& bytes) : stream_(u'^', nullptr, nullptr) {
    WriteBytes(dir_.File("s.dat"), bytes);
    file_.Open(U(dir_.File("s.dat")), qvFileMode::ReadBinary());
    stream_.File(&file_);
  }
  qvDataStreamFile& operator*() { return stream_; }
  qvDataStreamFile* operator->() { return &stream_; }

 private:
  TempDir dir_;
  qvStreamFile file_;
  qvDataStreamFile stream_;
};

// The stream read as "word=value" pairs, one a command, joined by "|".
std::string Commands(const std::string& bytes) {
  StreamOver s(bytes);
  s->ReadPrefix();
  std::string out;
  for (qvString w = s->ReadNextCmd(); !w.IsEmpty(); w = s->ReadNextCmd()) {
    qvString value;
    s->ReadToNextCommand(value, 4);
    out += (out.empty() ? "" : "|") + S(w) + "=" + S(value);
  }
  return out;
}

TEST(DataStream, ReadsCommandsAndValues) {
  struct Case {
    const char* bytes;
    const char* commands;
  } cases[] = {
      {"^field  name\na\nb\n^field y\n", "field= name\na\nb|field=y"},
      {"\n\n*field x\n^y\n*z 1", "field=x\n^y|z=1"},
      // A blank prefix: every line that starts with a blank is a command line.
      {"  field x\n  more\n", "field=|more="},
      {"^a x~y\r\n^b\r\n", "a=x~y|b="},
      {"^a 1\n^\n^b 2\n", "a=1"},
      {"^a 1\n ^b\nlast", "a=1\n ^b\nlast"},
      {"^a   \n  \nnext\n^b", "a=  \nnext|b="},
      {"^a 1\rb\r", "a=1\nb"},
      {"no commands\nat all\n", "o=commands\nat all"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Commands(cases[i].bytes), cases[i].commands) << "case " << i;
}

TEST(DataStream, WordsRestOfLineAndStepBack) {
  StreamOver s("^cmd  one two\n three\n^next\n");
  EXPECT_EQ(S(s->ReadNextCmd()), "cmd");
  EXPECT_EQ(S(s->ReadString()), "one");
  qvString rest;
  s->Read(rest);
  EXPECT_EQ(S(rest), "two");
  EXPECT_EQ(S(s->ReadString()), "three");
  EXPECT_EQ(S(s->ReadNextCmd()), "next");
  s->UnReadCmd();
  EXPECT_EQ(S(s->ReadNextCmd()), "next");
  EXPECT_EQ(S(s->ReadNextCmd()), "");
  EXPECT_EQ(S(s->ReadString()), "");
}

TEST(DataStream, PrefixCommandSwitchesAtOnce) {
  StreamOver s("^prefix #\n#field a\n^field b\n");
  ASSERT_EQ(S(s->ReadNextCmd()), "prefix");
  std::unique_ptr<qvDataNode> node(qvDataStreamFile::CmdPrefix(*s, U("prefix")));
  EXPECT_EQ(s->Prefix(), u'#');
  EXPECT_EQ(static_cast<qvDataPrefix*>(node.get())->Prefix(), u'#');
  EXPECT_EQ(S(s->ReadNextCmd()), "field");
  qvString value;
  s->ReadToNextCommand(value, 0);
  EXPECT_EQ(S(value), "a\n^field b");
}

TEST(DataStream, WritesLinesAndMarkup) {
  TempDir dir;
  {
    qvStreamFile out;
    out.Open(U(dir.File("w.dat")), qvFileMode::WriteBinary());
    qvDataStreamFile stream(u'^', nullptr, &out);
    stream.WriteCommandName(U("field"));
    stream.WriteNL(U(" a\nb"));
    stream.Flush();
  }
  EXPECT_EQ(ReadBytes(dir.File("w.dat")), "^field a\r\nb\r\n");

  qvString buffer(u"");
  qvDataString text(u'^', &buffer);
  text.WriteString(U("x<y"));
  text.WriteNL(U("a"));
  EXPECT_EQ(S(buffer), "x&lt;ya\\n\n");
  EXPECT_EQ(text.Written(), 10u);
}

}  // namespace
