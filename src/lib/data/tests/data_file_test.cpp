// The data file: saving only what changed, binding after SaveAs and SaveCopy, the command
// registry, unescaped texts, the delimited export as a CSV reader sees it, the compound
// document of a structured save, saves that fail or are killed halfway, code pages against
// iconv, archives, and the data that the merge program reads after a conversion.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/data/tests/data_test_support.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/security.h"
#include "port/testing/fault_env.h"

namespace {

const char kPlain[] = "^field a\n1\n^field b\nzwei\n";
const char kType2Text[] = "^transaction\n^section 1\n^field a\n1\n^field b\nzwei\n^endsection\n";
// Files are written in binary mode: every line break is a carriage return and a line feed.
const char kType2[] =
    "^transaction\r\n^section 1\r\n^field a\r\n1\r\n^field b\r\nzwei\r\n^endsection\r\n";
const char kType1[] = "^field a\r\n1\r\n^field b\r\nzwei\r\n";

// The names in a directory, one a line, sorted.
std::string Listing(const std::string& dir) { return Shell("ls -A '" + dir + "' | sort"); }

TEST(DataFile, SaveWritesWhenChangedOrForced) {
  TempDir dir;
  const std::string path = dir.File("a.dat");
  WriteBytes(path, kPlain);
  qvDataFile file(Id(path), nullptr);
  file.SaveStructured(0);
  file.Save(kDataFileExplicit, 0);
  EXPECT_EQ(ReadBytes(path), kPlain);
  file.Save(kDataFileExplicit, 1);
  EXPECT_EQ(ReadBytes(path), kType2);
  EXPECT_EQ(file.DataSet()->FileType(), kDataFileExplicit);
  file.DataSet()->Changed();  // the save looks at the data set's own count
  file.Save(kDataFileImplicit, 0);
  EXPECT_EQ(ReadBytes(path), kType1);
  // The file is read again through the new file: the tree is whole after the save.
  EXPECT_EQ(S(file.DataSet()->FindTransaction(0)->SectionAt(0)->LookupField(U("b"), 1)->FieldData()), "zwei");
  EXPECT_EQ(Listing(dir.path()), "a.dat\n");
}

TEST(DataFile, SaveAsAndSaveCopyBinding) {
  TempDir dir;
  const std::string path = dir.File("a.dat"), other = dir.File("b.dat"), copy = dir.File("c.dat");
  WriteBytes(path, kPlain);
  qvDataFile file(Id(path), nullptr);
  file.SaveStructured(0);
  qvSecurityContext plain;
  file.SaveAs(Id(path), plain, kDataFileImplicit);
  EXPECT_EQ(ReadBytes(path), kType1);
  EXPECT_EQ(S(file.FileName()), path);
  file.SaveCopy(Id(copy), kDataFileExplicit);
  EXPECT_EQ(ReadBytes(copy), kType2);
  EXPECT_EQ(S(file.FileName()), path);
  file.SaveAs(Id(other), plain, kDataFileExplicit);
  EXPECT_EQ(ReadBytes(other), kType2);
  EXPECT_EQ(ReadBytes(path), kType1);
  EXPECT_EQ(S(file.FileName()), other);
  file.DataSet()->Changed();  // the save looks at the data set's own count
  file.Save(kDataFileImplicit, 0);
  EXPECT_EQ(ReadBytes(other), kType1);
  EXPECT_EQ(Listing(dir.path()), "a.dat\nb.dat\nc.dat\n");
}

TEST(DataFile, SaveRefusals) {
  qvDataFile none;
  EXPECT_EQ(RaisedIds([&] { none.Save(kDataFileExplicit, 1); }), std::vector<int>{qvDataMsg::kNoFile});
  TempDir dir;
  const std::string path = dir.File("ro.dat");
  WriteBytes(path, kPlain);
  qvDataFile file(Id(path), nullptr);
  chmod(path.c_str(), 0444);
  EXPECT_EQ(RaisedIds([&] { file.Save(kDataFileExplicit, 1); }), std::vector<int>{qvDataMsg::kSaveOverReadOnly});
  EXPECT_EQ(ReadBytes(path), kPlain);
  // The file is still open: nothing was closed before the refusal.
  EXPECT_EQ(S(file.DataSet()->FindTransaction(0)->SectionAt(0)->LookupField(U("a"), 1)->FieldData()), "1");
}

// A value the file's code page cannot hold is never written as a blank: the save is
// refused (20500) and the file left as it was; text the page holds is written in it.
TEST(DataFile, ASaveNeverDropsCharactersUnsaid) {
  struct Case {
    const char* head;   // the file's symbol set line
    const char* value;  // set after the read
    int message;
  } cases[] = {
      {"^symbolset OEMCP_850\n", "M\xc3\xbcller \xc3\xa9", 0},
      {"^symbolset OEMCP_850\n", "M\xc3\xbcller \xe2\x80\x93 100 \xe2\x82\xac", qvDataMsg::kUnwritable},
      {"^symbolset ACP_1252\n", "\xe2\x80\x93 \xe2\x82\xac \xe2\x80\x9c\xe2\x80\x9d", 0},
      {"^symbolset ACP_1252\n", "\xc5\x81\xc3\xb3" "d\xc5\xba", qvDataMsg::kUnwritable},  // Latin-2 letters
      {"^symbolset UTF8\n", "\xc5\x81\xc3\xb3" "d\xc5\xba \xe2\x82\xac \xf0\x9f\x98\x80", 0},
  };
  TempDir dir;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string path = dir.File("w.dat"), out = dir.File("out.dat");
    WriteBytes(path, std::string(cases[i].head) + "^field a\nx\n");
    std::remove(out.c_str());
    qvDataFile file(Id(path), nullptr);
    file.DataSet()->FindTransaction(0)->SectionAt(0)->LookupField(U("a"), 1)->FieldData(U(cases[i].value));
    const std::vector<int> raised = RaisedIds([&] { file.SaveCopy(Id(out), kDataFileGroups); });
    if (cases[i].message) {
      EXPECT_EQ(raised, std::vector<int>{cases[i].message}) << "case " << i;
      EXPECT_EQ(ReadBytes(out), "") << "case " << i;
      continue;
    }
    EXPECT_EQ(raised, std::vector<int>{}) << "case " << i;
    qvDataFile back(Id(out), nullptr);
    EXPECT_EQ(S(back.DataSet()->FindTransaction(0)->SectionAt(0)->LookupField(U("a"), 1)->FieldData()), cases[i].value)
        << "case " << i;
  }
  // qvdata names the characters and the code page.
  WriteBytes(dir.File("x.xml"), "<?xml version=\"1.0\"?><d><kivo:DataGroup><a>\xe2\x80\x93</a></kivo:DataGroup></d>");
  int ok = 0;
  Shell(Tool("qvdata") + " convert '" + dir.File("x.xml") + "' '" + dir.File("x.dat") + "' --type 4", &ok);
  EXPECT_TRUE(ok);
  EXPECT_NE(ReadBytes(dir.File("x.dat")).find("^symbolset UTF8"), std::string::npos) << ReadBytes(dir.File("x.dat"));
}

// What qvdata says when a save or a read fails: one line for one error, the read-only
// target named and left as it was.
TEST(DataFile, QvdataSaysOneLinePerError) {
  TempDir dir;
  const std::string in = dir.File("in.dat"), ro = dir.File("ro.dat");
  WriteBytes(in, kPlain);
  WriteBytes(ro, "old\n");
  chmod(ro.c_str(), 0444);
  struct Case {
    std::string args;
    std::string said;
  } cases[] = {
      {"convert '" + in + "' '" + ro + "' --type 2",
       "qvdata: 20496: The file " + ro + " is read-only: it is kept as it is, not saved over.\n"},
      {"convert '" + in + "' '" + dir.File("none/x.dat") + "' --type 2",
       "qvdata: 16585: The file could not be opened. 16652: The file is " + dir.File("none/x.dat") +
           ". 16751: The system reports: No such file or directory.\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    int ok = 1;
    EXPECT_EQ(Shell(Tool("qvdata") + " " + cases[i].args + " 2>&1 >/dev/null", &ok), cases[i].said) << "case " << i;
    EXPECT_FALSE(ok) << "case " << i;
  }
  EXPECT_EQ(ReadBytes(ro), "old\n");
}

qvDataNode* DropValue(qvDataStreamFile& stream, const qvString&) {
  qvString value;
  stream.Read(value);
  stream.ReadToNextCommand(value, 0);
  return new qvDataComment(U("dropped"));
}

TEST(DataFile, RegisteredCommandReplacesBuiltIn) {
  TempDir dir;
  const std::string path = dir.File("a.dat");
  WriteBytes(path, kPlain);
  qvDataFile file;
  file.RegisterDataCommand(U("FIELD"), DropValue);
  EXPECT_EQ(file.LookupDataCommand(U("field")), &DropValue);
  file.Open(Id(path));
  qvString out;
  file.DataFileAsString(out, kDataFileImplicit);
  EXPECT_EQ(S(out), "^comment dropped\n^comment dropped\n");
}

TEST(DataFile, UnescapedText) {
  struct Case {
    const char* escaped;
    const char* value;
  } cases[] = {
      {"x\\n\r\ny", "x\ny"},      {"x\\n\ny", "x\ny"},     {"x\\n\ry", "x\ny"},   {"x\\\\ny", "x\\ny"},
      {"x\\ty\\rz", "x\ty\nz"} /* the reader breaks the line at the carriage return */,   {"x\\\\\\ny", "x\\\ny"}, {"\\\\\\\\", "\\\\"}, {"plain", "plain"},
      {"a\\nb\\nc", "a\nb\nc"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvString text = U(std::string("^field a\\n") + cases[i].escaped + "\\n");
    qvDataFile file(text, 1, nullptr);
    auto* field = file.DataSet()->FindTransaction(0)->SectionAt(0)->LookupField(U("a"), 1);
    ASSERT_NE(field, nullptr) << "case " << i;
    EXPECT_EQ(S(field->FieldData()), cases[i].value) << "case " << i;
  }
}

TEST(DataFile, DelimitedExportReadsAsCsv) {
  TempDir dir;
  const std::string in = dir.File("in.dat"), out = dir.File("out.csv");
  WriteBytes(in,
             "^field a\nplain\n^field b\nsemi;colon\n^field c\nsay \"hi\"\n^eject\n"
             "^field a\nsecond\n^page 2\n^field d\nlast;one\n");
  int ok = 0;
  Shell(Tool("qvdata") + " export-cd '" + in + "' '" + out + "' --delim ';' --quote '\"' --max 1000", &ok);
  ASSERT_TRUE(ok);
  const std::string rows = Shell("python3 -c 'import csv,sys\nfor r in csv.reader(open(sys.argv[1]), delimiter=\";\"): "
                                 "print(\"|\".join(r))' '" + out + "'");
  EXPECT_EQ(rows, "plain|semi;colon|say \"hi\"\nsecond\nlast;one\n");
}

TEST(DataFile, StructuredSaveHoldsThePlainStream) {
  TempDir dir;
  const std::string in = dir.File("in.dat"), plain = dir.File("plain.dat"), doc = dir.File("doc.dat");
  WriteBytes(in, kPlain);
  int ok = 0;
  Shell(Tool("qvdata") + " convert '" + in + "' '" + plain + "' --type 2", &ok);
  ASSERT_TRUE(ok);
  Shell(Tool("qvdata") + " convert '" + in + "' '" + doc + "' --type 2 --structured", &ok);
  ASSERT_TRUE(ok);
  EXPECT_NE(Shell("gsf list '" + doc + "'").find("data"), std::string::npos);
  const std::string inside = Shell("gsf cat '" + doc + "' data");
  // The secure write layer of the structured save puts its record before the data.
  ASSERT_GE(inside.size(), 21u);
  EXPECT_EQ(inside.substr(21), ReadBytes(plain));
  // And the data file reads it back.
  qvDataFile back(Id(doc), nullptr);
  EXPECT_TRUE(back.IsStructuredFile());
  qvString text;
  back.DataFileAsString(text, kDataFileExplicit);
  EXPECT_EQ(S(text), kType2Text);
  EXPECT_EQ(Listing(dir.path()), "doc.dat\nin.dat\nplain.dat\n");
}

// A big file, so that a save takes many writes.
std::string BigData(int records) {
  std::string s;
  for (int r = 0; r < records; ++r) {
    for (int f = 0; f < 10; ++f) s += "^field F" + std::to_string(f) + "\nvalue " + std::to_string(r * 10 + f) + "\n";
    s += "^eject\n";
  }
  return s;
}

TEST(DataFile, FailedSaveKeepsTheOldFile) {
  TempDir dir;
  const std::string in = dir.File("in.dat"), target = dir.File("target.dat"), counts = dir.File("counts");
  WriteBytes(in, BigData(300));
  const std::string old = "old content\n";
  const std::string convert = Tool("qvdata") + " convert '" + in + "' '" + target + "' --type 2 2>&1";
  WriteBytes(target, old);
  {
    qvtest::FaultPlan plan;
    plan.dir = dir.path();
    plan.countFile = counts;
    qvtest::FaultScope scope(plan);
    int ok = 0;
    Shell(convert, &ok);
    ASSERT_TRUE(ok);
  }
  const std::string fresh = ReadBytes(target);
  ASSERT_NE(fresh, old);
  const long long calls = qvtest::FaultCalls(counts, "qvdata");
  ASSERT_GT(calls, 0);
  int failed = 0;
  for (long long after = 0; after < calls; after += (calls > 40 ? calls / 40 : 1)) {
    for (const char* error : {"ENOSPC", "EIO"}) {
      WriteBytes(target, old);
      int ok = 1;
      {
        qvtest::FaultPlan plan;
        plan.dir = dir.path();
        plan.after = after;
        plan.error = error;
        qvtest::FaultScope scope(plan);
        const std::string said = Shell(convert, &ok);
        // A failed save says why, with numbered messages.
        if (!ok) {
          EXPECT_EQ(said.rfind("qvdata: 16", 0), 0u) << said;
        }
      }
      failed += !ok;
      const std::string now = ReadBytes(target);
      EXPECT_TRUE(now == old || now == fresh) << "after " << after << " " << error;
      if (!ok) {
        EXPECT_EQ(now, old) << "after " << after;
      }
      EXPECT_EQ(Listing(dir.path()), "counts\nin.dat\ntarget.dat\n") << "after " << after;
    }
  }
  EXPECT_GT(failed, 0);
}

TEST(DataFile, SaveOnAnotherFileSystemThanTheTemporaryDirectory) {
  TempDir dir;
  const std::string in = dir.File("in.dat"), target = dir.File("t.dat");
  WriteBytes(in, kPlain);
  WriteBytes(target, "old\n");
  int ok = 0;
  Shell("TMPDIR=/dev/shm " + Tool("qvdata") + " convert '" + in + "' '" + target + "' --type 2", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ReadBytes(target), kType2);
  EXPECT_EQ(Listing(dir.path()), "in.dat\nt.dat\n");
}

TEST(DataFile, KilledSaveLeavesOldOrNew) {
  TempDir dir;
  const std::string in = dir.File("in.dat"), target = dir.File("target.dat");
  WriteBytes(in, BigData(3000));
  const std::string old = "old content\n";
  WriteBytes(target, old);
  int ok = 0;
  Shell(Tool("qvdata") + " convert '" + in + "' '" + target + "' --type 2", &ok);
  ASSERT_TRUE(ok);
  const std::string fresh = ReadBytes(target);
  for (int delay : {0, 2000, 10000, 30000, 60000, 120000, 250000}) {
    WriteBytes(target, old);
    const pid_t child = fork();
    if (child == 0) {
      const std::string tool = Tool("qvdata");
      execl(tool.c_str(), "qvdata", "convert", in.c_str(), target.c_str(), "--type", "2", static_cast<char*>(nullptr));
      _exit(127);
    }
    usleep(delay);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string now = ReadBytes(target);
    EXPECT_TRUE(now == old || now == fresh) << "delay " << delay;
    // A killed save may leave its temporary file beside the target, never a torn target.
    Shell("rm -f '" + dir.path() + "'/.target.dat.*");
  }
}

TEST(DataFile, CodePagesAgreeWithIconv) {
  struct Case {
    const char* head;
    const char* bytes;
    const char* iconvName;
  } cases[] = {
      {"^symbolset ACP_1252\n", "\xe4\xf6\xfc\xdf \x80 \x9c", "CP1252"},
      {"^symbolset OEMCP_850\n", "\x84\x94\x81\xe1", "CP850"},
      {"^job X -ass10\n", "\x93\xfa\x96\x7b\x8c\xea", "CP932"},
      {"^symbolset ACP_932\n", "\x83\x65\x83\x58\x83\x67", "CP932"},
      {"^symbolset UTF-8\n", "\xc3\xa4\xe2\x82\xac", "UTF-8"},
  };
  TempDir dir;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string data = dir.File("cp.dat"), raw = dir.File("raw");
    WriteBytes(data, std::string(cases[i].head) + "^field a\n" + cases[i].bytes + "\n");
    WriteBytes(raw, cases[i].bytes);
    const std::string expected = Shell("iconv -f " + std::string(cases[i].iconvName) + " -t UTF-8 '" + raw + "'");
    ASSERT_FALSE(expected.empty()) << "case " << i;
    const std::string dump = Shell(Tool("qvdata") + " dump '" + data + "'");
    EXPECT_NE(dump.find("a = \"" + expected + "\""), std::string::npos) << "case " << i << "\n" << dump;
    // Written back in its own code page, the bytes are those read (type 4: a job card line
    // has a place there).
    const std::string out = dir.File("out.dat");
    int ok = 0;
    Shell(Tool("qvdata") + " convert '" + data + "' '" + out + "' --type 4", &ok);
    ASSERT_TRUE(ok) << "case " << i;
    EXPECT_NE(ReadBytes(out).find(std::string("^field a\r\n") + cases[i].bytes + "\r\n"), std::string::npos) << "case " << i;
  }
}

// A zero byte in a value is a byte of the value: qvdata shows it as \0, and every type
// written holds the value's bytes as read.
TEST(DataFile, ZeroBytesStayInTheValue) {
  using namespace std::string_literals;
  struct Case {
    const char* head;   // the lines before the fields
    std::string value;  // the bytes of the value line
    const char* shown;  // what qvdata dump shows
  } cases[] = {
      {"", "x\0y"s, "x\\0y"},
      {"", "\0lead"s, "\\0lead"},
      {"", "two\0\0zeros\0"s, "two\\0\\0zeros\\0"},
      {"^symbolset UTF8\n", "x\0y\xc3\xa9"s, "x\\0y\xc3\xa9"},
      {"^symbolset ACP_1252\n", "\xe9\0\xe9"s, "\xc3\xa9\\0\xc3\xa9"},
  };
  TempDir dir;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string in = dir.File("z.dat");
    WriteBytes(in, cases[i].head + "^field a\n"s + cases[i].value + "\n^field b\nz\n");
    const std::string dump = Shell(Tool("qvdata") + " dump '" + in + "'");
    EXPECT_NE(dump.find("0x500a a = \""s + cases[i].shown + "\"\n      0x500a b = \"z\""), std::string::npos)
        << "case " << i << "\n" << dump;
    for (int type : {1, 2, 4}) {
      const std::string out = dir.File("z" + std::to_string(type) + ".dat");
      int ok = 0;
      Shell(Tool("qvdata") + " convert '" + in + "' '" + out + "' --type " + std::to_string(type), &ok);
      ASSERT_TRUE(ok) << "case " << i << " type " << type;
      EXPECT_NE(ReadBytes(out).find("^field a\r\n" + cases[i].value + "\r\n^field b\r\n"), std::string::npos)
          << "case " << i << " type " << type;
      EXPECT_EQ(Shell(Tool("qvdata") + " dump '" + out + "' | grep 0x500a"), Shell("printf '%s' '" + dump + "' | grep 0x500a"))
          << "case " << i << " type " << type;
    }
  }
}

TEST(DataFile, ConvertedTypesReadBackAlike) {
  TempDir dir;
  const std::string in = dir.File("in.dat");
  WriteBytes(in,
             "^symbolset ACP_1252\n^global G\ng\n^field a\n1\n^comment c\n^field b\nline 1\nline 2\n^page 2\n"
             "^field c\n3\n^eject\n^field a\nx\n");
  const std::string dump = Shell(Tool("qvdata") + " dump '" + in + "'");
  const auto tree = [](const std::string& d) { return d.substr(d.find('\n')); };
  for (int type : {1, 2, 4, 3}) {
    const std::string out = dir.File("t" + std::to_string(type) + ".dat");
    int ok = 0;
    Shell(Tool("qvdata") + " convert '" + in + "' '" + out + "' --type " + std::to_string(type), &ok);
    ASSERT_TRUE(ok) << "type " << type;
    if (type == 3) {
      // An archive is read back through the data set's Deserialize.
      qvDataFile original(Id(in), nullptr);
      qvString expected;
      original.DataFileAsString(expected, kDataFileExplicit);
      qvStreamFile archive;
      archive.Open(Id(out), qvFileMode::ReadBinary());
      qvDataFile back;
      back.DataSet()->Deserialize(&archive);
      qvString text;
      back.DataFileAsString(text, kDataFileExplicit);
      // A symbol set archives its node base only, and a comment line after a
      // field is the field's comment, which the field's record does not hold:
      // neither the code page nor the comment comes back.
      const auto rest = [](std::string t) {
        t = t.substr(t.find('\n'));
        const size_t c = t.find("^comment c\n");
        if (c != std::string::npos) t.erase(c, 11);
        return t;
      };
      EXPECT_EQ(rest(S(text)), rest(S(expected)));
      continue;
    }
    const std::string again = Shell(Tool("qvdata") + " dump '" + out + "'");
    if (type == 2) {
      EXPECT_EQ(again, "type 2" + tree(dump));
    } else {
      // Types 1 and 4 read back with the same records, sections and fields.
      const auto fields = [](const std::string& d) { return Shell("printf '%s' '" + d + "' | grep -c 0x500a"); };
      EXPECT_EQ(fields(again), fields(dump)) << again;
    }
    const std::string twice = dir.File("u" + std::to_string(type) + ".dat");
    Shell(Tool("qvdata") + " convert '" + out + "' '" + twice + "' --type " + std::to_string(type), &ok);
    EXPECT_EQ(ReadBytes(twice), ReadBytes(out)) << "type " << type;
  }
}

TEST(DataFile, MalformedArchivesGiveNumberedMessages) {
  qvString text = U("^field a\n1\n^page 2\n^field b\n2\n");
  qvDataFile file(text, 0, nullptr);
  qvMemoryStreamFile mem;
  file.DataSet()->Serialize(&mem, 0);
  const std::string whole(static_cast<const char*>(mem), mem.Length());
  ASSERT_GT(whole.size(), 16u);
  int raisedSome = 0;
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    for (int flip = 0; flip < 2; ++flip) {
      std::string bytes = whole.substr(0, flip ? whole.size() : cut);
      if (flip) bytes[cut] = static_cast<char>(bytes[cut] ^ 0xff);
      qvFixedMemoryStreamFile in(bytes.data(), static_cast<uint32_t>(bytes.size()));
      qvDataFile back;
      const std::vector<int> ids = RaisedIds([&] { back.DataSet()->Deserialize(&in); });
      for (int id : ids) EXPECT_GT(id, 0) << "cut " << cut;
      raisedSome += !ids.empty();
    }
  }
  EXPECT_GT(raisedSome, 0);
}

TEST(DataFile, MergeReadsConvertedData) {
  TempDir dir;
  int ok = 0;
  Shell(Tool("invoice-demo") + " write '" + dir.path() + "' pdf", &ok);
  ASSERT_TRUE(ok);
  const auto merge = [&](const std::string& data, const std::string& out) {
    int merged = 0;
    Shell("cd '" + dir.path() + "' && timeout 120 " + Tool("qvmerge") + " invoice " + data + " -afp" + dir.path() +
              "/ -z" + out + ".pdf -arx" + out + ".rsp -all" + out + ".log >/dev/null",
          &merged);
    EXPECT_TRUE(merged) << data;
    // The lines that name the data or output file differ by name alone.
    return Shell("cut -d' ' -f4- '" + dir.File(out + ".log") +
                 "' | grep -v 'Reading data\\|Writing the PDF\\|No print queue is named'");
  };
  const std::string log = merge("invoice.dat", "o0");
  EXPECT_NE(log.find("pages printed"), std::string::npos) << log;
  Shell(Tool("qvdata") + " convert '" + dir.File("invoice.dat") + "' '" + dir.File("t4.dat") + "' --type 4", &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(merge("t4.dat", "t4"), log);
  EXPECT_EQ(ReadBytes(dir.File("t4.pdf")), ReadBytes(dir.File("o0.pdf")));
  // Type 1 has no job card line: the file's is named, and nothing is written.
  const std::string refused =
      Shell(Tool("qvdata") + " convert '" + dir.File("invoice.dat") + "' '" + dir.File("t1.dat") + "' --type 1 2>&1", &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(refused.find("20501: The data hold the line \"^job invoice\", which file type 1 cannot hold"), std::string::npos)
      << refused;
  EXPECT_EQ(Shell("ls '" + dir.path() + "' | grep -c t1 || true"), "0\n");
}

}  // namespace

namespace {

// A file of two invoices, the second begun by ^form, written as type 4 prints as the file
// read: the same text on the same pages (the real qvmerge, the pages read by pdftotext).
TEST(DataFile, TypeFourPrintsAsTheOriginal) {
  TempDir dir;
  int ok = 0;
  Shell(Tool("invoice-demo") + " write '" + dir.path() + "' pdf", &ok);
  ASSERT_TRUE(ok);
  WriteBytes(dir.File("two.dat"), ReadBytes(dir.File("invoice.dat")) +
                                       "^form invoice\n^field CUSTOMER\nSecond Customer Ltd\n^field INVNO\nINV-2\n");
  Shell(Tool("qvdata") + " convert '" + dir.File("two.dat") + "' '" + dir.File("t4.dat") + "' --type 4", &ok);
  ASSERT_TRUE(ok);
  const auto printed = [&](const std::string& data) {
    int merged = 0;
    Shell("cd '" + dir.path() + "' && timeout 120 " + Tool("qvmerge") + " invoice " + data + ".dat -afp" + dir.path() +
              "/ -z" + data + ".pdf -arx" + data + ".rsp -all" + data + ".log >/dev/null",
          &merged);
    EXPECT_TRUE(merged) << data;
    return Shell("pdftotext -layout '" + dir.File(data + ".pdf") + "' -");
  };
  const std::string original = printed("two");
  EXPECT_NE(original.find("Second Customer Ltd"), std::string::npos) << original;
  EXPECT_EQ(printed("t4"), original);
  // The usage says which type prints as the file read.
  EXPECT_NE(Shell(Tool("qvdata") + " 2>&1").find("--type 4 prints as the file read"), std::string::npos);
}

// A value whose line begins with the command prefix, from an XML package (where nothing
// marks it), is written between prefix switches: read back, and printed by the real
// qvmerge, it is the customer's name, not a job card.
TEST(DataFile, AValueThatBeginsWithThePrefixReadsBackAsItself) {
  TempDir dir;
  int ok = 0;
  Shell(Tool("invoice-demo") + " write '" + dir.path() + "' pdf", &ok);
  ASSERT_TRUE(ok);
  std::string data = ReadBytes(dir.File("invoice.dat"));
  const std::string customer = "^field CUSTOMER\nOrvex Instruments Ltd\n";
  ASSERT_NE(data.find(customer), std::string::npos);
  data.replace(data.find(customer), customer.size(), "^prefix !\n!field CUSTOMER\n^job Acme\n!prefix ^\n");
  // The package has no place for the job card line: the data go without it.
  ASSERT_EQ(data.rfind("^job invoice\n", 0), 0u);
  WriteBytes(dir.File("p.dat"), data.substr(13));
  Shell(Tool("qvdata") + " xml '" + dir.File("p.dat") + "' '" + dir.File("p.xml") + "' --type 6", &ok);
  ASSERT_TRUE(ok);
  for (int type : {1, 4}) {
    const std::string t = "p" + std::to_string(type);
    Shell(Tool("qvdata") + " convert '" + dir.File("p.xml") + "' '" + dir.File(t + ".dat") + "' --type " +
              std::to_string(type),
          &ok);
    ASSERT_TRUE(ok) << type;
    Shell(Tool("qvdata") + " convert '" + dir.File(t + ".dat") + "' '" + dir.File(t + "b.dat") + "' --type " +
              std::to_string(type),
          &ok);
    EXPECT_EQ(ReadBytes(dir.File(t + "b.dat")), ReadBytes(dir.File(t + ".dat"))) << type;
    EXPECT_NE(Shell(Tool("qvdata") + " dump '" + dir.File(t + ".dat") + "'").find("CUSTOMER = \"^job Acme\""),
              std::string::npos)
        << ReadBytes(dir.File(t + ".dat"));
    int merged = 0;
    Shell("cd '" + dir.path() + "' && timeout 120 " + Tool("qvmerge") + " invoice " + t + ".dat -afp" + dir.path() +
              "/ -z" + t + ".pdf -arx" + t + ".rsp -all" + t + ".log >/dev/null",
          &merged);
    EXPECT_TRUE(merged) << type;
    EXPECT_NE(Shell("pdftotext '" + dir.File(t + ".pdf") + "' -").find("^job Acme"), std::string::npos) << type;
  }
}

TEST(DataFile, PrefixLineEndsTheFile) {
  TempDir dir;
  const std::string path = dir.File("a.dat");
  WriteBytes(path, "^field a\n1\n^eject\n^field b\n2\n^\n^field c\n3\n");
  qvDataFile file(qvFileId(U(path)), nullptr);
  ASSERT_EQ(file.DataSet()->NumberOfTransactions(), 2);
  // The last record is read when it is asked for, and ends at the same line.
  qvDataTrans* last = file.DataSet()->FindTransaction(1);
  EXPECT_EQ(last->Number(), 2);
  EXPECT_EQ(S(last->SectionAt(0)->LookupField(U("b"), 1)->FieldData()), "2");
  EXPECT_EQ(last->SectionAt(0)->LookupField(U("c"), 1), nullptr);
  qvString out;
  file.DataFileAsString(out, kDataFileImplicit);
  EXPECT_EQ(S(out), "^field a\n1\n^eject\n^field b\n2\n");
}

}  // namespace

namespace {

TEST(DataFile, TruncatedCompoundDocumentsGiveMessages) {
  TempDir dir;
  const std::string in = dir.File("in.dat"), doc = dir.File("doc.dat"), cut = dir.File("cut.dat");
  WriteBytes(in, "^field a\n1\n^field b\nzwei\n");
  int ok = 0;
  Shell(Tool("qvdata") + " convert '" + in + "' '" + doc + "' --type 2 --structured", &ok);
  ASSERT_TRUE(ok);
  const std::string whole = ReadBytes(doc);
  for (size_t n : {size_t{0}, size_t{8}, size_t{100}, size_t{512}, size_t{600}, size_t{1024}, size_t{1600},
                   whole.size() / 2, whole.size() - 600, whole.size() - 1}) {
    if (n >= whole.size()) continue;
    WriteBytes(cut, whole.substr(0, n));
    std::string dump = Shell(Tool("qvdata") + " dump '" + cut + "' 2>&1", &ok);
    // Either a tree or numbered messages (libgsf may say more of its own); never a crash.
    if (!ok) {
      EXPECT_TRUE(std::regex_search(dump, std::regex("(^|\n)qvdata: [0-9]{5}: "))) << n << "\n" << dump;
    }
    EXPECT_EQ(dump.find("runtime error"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("Sanitizer"), std::string::npos) << dump;
  }
}

}  // namespace
