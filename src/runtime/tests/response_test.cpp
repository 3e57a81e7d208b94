/*
 * Checks how a response is written as ^field lines, each followed by its value, and how such a
 * file is read back. For writing, the file name and any special format are set first, then one
 * call writes the whole response. For reading, the file is opened, fields are fetched one by one
 * until none is left or an error comes back, and the reader is closed. Both sides keep their state
 * between calls, so tests that write more than once call RspReset in between.
 */
#include "runtime/response.h"

#include <sys/stat.h>

#include "port/slot_file.h"
#include "runtime/tests/runtime_fixture.h"

namespace {

using ResponseTest = RuntimeTest;

struct Field {
  std::string name, value;
  bool operator==(const Field&) const = default;
};

// Collects fields until a call reports an error or no further field; neither of those adds an
// entry. rc receives the result of the last call, so it is 0 after a normal end. The reader is
// closed in both cases, which lets the next call start afresh.
std::vector<Field> ReadAll(const std::string& file, int* rc = nullptr) {
  RspReaderOpen(file);
  std::vector<Field> out;
  for (;;) {
    Field f;
    bool has = false;
    int r = RspReadField(f.name, f.value, has);
    if (rc) *rc = r;
    if (r != 0 || !has) break;
    out.push_back(f);
  }
  RspReaderClose();
  return out;
}

TEST_F(ResponseTest, WritesFieldFormatOnce) {
  Write("vorlane.rsp", "stale");
  RspSetFileName("vorlane.rsp");
  EXPECT_FALSE(std::filesystem::exists(Path("vorlane.rsp")));  // naming it deletes the old one
  // Names and values are paired by position and follow the status and message.
  EXPECT_TRUE(RspWrite(-127, "Form not found", {"Pages", "Printer"}, {"3", "lp1"}));
  EXPECT_EQ(Read(Path("vorlane.rsp")),
            "^field status\n-127\n^field message\nForm not found\n^field Pages\n3\n^field Printer\nlp1\n");
  // A second response is refused and the first stays; the 19 characters compared below are its
  // first two lines, 14 and 5 long with their line feeds.
  EXPECT_FALSE(RspWriteStatus(0, "again"));
  EXPECT_EQ(Read(Path("vorlane.rsp")).substr(0, 19), "^field status\n-127\n");
}

// Told by a runner that keeps the outcome to answer into a file: only a file holding a
// valid slot, as the runner leaves one, takes the answer; any other file named so is left
// as it is and the answer goes to vorlane.rsp.
TEST_F(ResponseTest, AnAnswerFileTakesTheAnswerOnlyWhenItHoldsASlot) {
  const std::string text = "^field status\n0\n^field message\ndone\n";
  {
    port::SlotFile runner;
    ASSERT_TRUE(runner.Open(Path("srv.answer")));
    ASSERT_TRUE(runner.Write("", false));
  }
  Write("plain.txt", "not an answer file");
  for (const char* file : {"srv.answer", "plain.txt", "missing.answer"}) {
    SCOPED_TRACE(file);
    // Without the reset the second pass could not write, since a response is written only once.
    RspReset();
    RspSetOutcomeKept(true, Path(file));
    RspSetFileName("vorlane.rsp");
    ASSERT_TRUE(RspWrite(0, "done"));
    const bool answered = std::string(file) == "srv.answer";
    EXPECT_EQ(std::filesystem::exists(Path("vorlane.rsp")), !answered);
    if (answered) {
      port::SlotFile f;
      ASSERT_TRUE(f.Open(Path(file), false));
      EXPECT_EQ(f.Read().value_or("<none>"), text);
    } else {
      EXPECT_EQ(Read(Path("vorlane.rsp")), text);
      std::filesystem::remove(Path("vorlane.rsp"));
    }
  }
  EXPECT_EQ(Read(Path("plain.txt")), "not an answer file");
  EXPECT_FALSE(std::filesystem::exists(Path("missing.answer")));
}

TEST_F(ResponseTest, BasicFormat) {
  RspSetFormat("BASIC");
  RspSetFileName("b.rsp");
  // This format writes the status alone: the extra field is dropped and a null message is
  // accepted.
  EXPECT_TRUE(RspWrite(0, nullptr, {"ignored"}, {"x"}));
  EXPECT_EQ(Read(Path("b.rsp")), "0\n");
  RspReset();
  RspSetFormat("anything");
  EXPECT_FALSE(RspIsBasicFormat());
}

TEST_F(ResponseTest, UnwritableFileKeepsTheName) {
  std::filesystem::create_directory(Path("ro"));
  chmod(Path("ro").c_str(), 0500);
  RspSetFileName(Path("ro/r.rsp"));
  bool root = geteuid() == 0;  // root writes anywhere: then only the missing directory case applies
  if (!root) {
    EXPECT_FALSE(RspWriteStatus(-5, "x"));
  }
  // A failed write does not use up the single response, and the name is kept, so the same call
  // succeeds once the directory exists.
  RspSetFileName(Path("missing/r.rsp"));
  EXPECT_FALSE(RspWriteStatus(-5, "x"));
  EXPECT_EQ(RspGetFileName(), Path("missing/r.rsp"));
  std::filesystem::create_directory(Path("missing"));
  EXPECT_TRUE(RspWriteStatus(-5, "x"));
  chmod(Path("ro").c_str(), 0700);
}

TEST_F(ResponseTest, ReadsFieldsValuesAndIncludes) {
  // Lines before the first ^field are skipped, as are those after an unknown ^ line up to the next
  // ^field. ^file puts the lines of the named file into the current value, without their carriage
  // returns. Value lines are joined by line feeds with none at the end.
  Write("inc.rsp", "included 1\r\nincluded 2\n");
  Write("main.rsp",
        "junk before\n^field status\n-10\n^FIELD message\nline 1\nline 2\nline 3\n"
        "^field parts\nbefore\n^file " + Path("inc.rsp") + "\nafter\n^field empty\n^other\nskipped\n"
        "^field last\nend");
  std::vector<Field> want = {{"status", "-10"},
                             {"message", "line 1\nline 2\nline 3"},
                             {"parts", "before\nincluded 1\nincluded 2\nafter"},
                             {"empty", ""},
                             {"last", "end"}};
  EXPECT_EQ(ReadAll("main.rsp"), want);
  // Opening again starts from the first line.
  EXPECT_EQ(ReadAll("main.rsp"), want);
}

TEST_F(ResponseTest, IncludesNestTenDeep) {
  // f0 includes f1 ... f11; each adds its own number to the value.
  for (int i = 0; i < 12; ++i) {
    // Only f0 opens a field, so the lines of the nested files all go into the one value.
    std::string text = i == 0 ? "^field v\n" : "";
    text += std::to_string(i) + "\n";
    if (i < 11) text += "^file f" + std::to_string(i + 1) + "\n";
    Write("f" + std::to_string(i), text);
  }
  // f0 to f9 make ten open files, so the ^file f10 line in f9 adds nothing, and 10 and 11 are
  // missing from the value.
  auto got = ReadAll(Path("f0"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].value, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9");  // ten files open at most
}

TEST_F(ResponseTest, IncludeOutsideTrustedDirectoriesIsDropped) {
  std::filesystem::create_directory(Path("rsp"));
  std::filesystem::create_directory(Path("conf"));
  // The INI file carries the message texts, which the wording checked at the end depends on.
  ProfileSetFile(Write("conf/prog.ini", "[Messages]\n" + Read(std::string(QV_SOURCE_DIR) + "/messages/trusted.msg")));
  Write("outside.txt", "secret\n");
  Write("rsp/r.rsp", "^field v\na\n^file ../outside.txt\nb\n");
  auto got = ReadAll(Path("rsp/r.rsp"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].value, "a\nb");
  // The dropped include is reported with the reason.
  std::string text;
  // The code comes back negative, while the text shows it as [616] and names the file as the ^file
  // line wrote it.
  EXPECT_EQ(LogGetLastMessage(text), -616);
  EXPECT_EQ(text, "[616]The file ../outside.txt named by ^file in a response file is outside the trusted "
                  "directories; TrustedPaths in section [Vorlane] adds a directory.");
}

TEST_F(ResponseTest, NoFieldsAndMissingFile) {
  Write("plain.rsp", "0\nall fine\n");
  EXPECT_TRUE(ReadAll("plain.rsp").empty());
  int rc = 0;
  EXPECT_TRUE(ReadAll("absent.rsp", &rc).empty());
  // The error comes from the first attempt to read a field; ReadAll does not look at what opening
  // returned.
  EXPECT_EQ(rc, -602);
}

TEST_F(ResponseTest, DefaultNameIsTheThirdArgument) {
  Write("task.rsp", "^field status\n3\n");
  // The program name counts as the first argument, so task.rsp is the third and is used when the
  // reader is given an empty name.
  ASSERT_EQ(Start({"prog", "form", "task.rsp"}), 0);
  EXPECT_EQ(ReadAll(""), (std::vector<Field>{{"status", "3"}}));
}

}  // namespace
