#include <cstdlib>

#include "jobdb/jmd_save_files.h"
#include "jobdb/tests/jmd_fixture.h"

namespace {

const char kTitles[] =
    "[Titles]\n"
    "!f1=; Job steps\n"
    "!f2=; job printer form preamble macro load task in out error comment\n"
    "!p1=; Printers\n"
    "!x1=; Tasks\n";

class JMDSaveTest : public JMDTest {
 protected:
  void SetUp() override {
    JMDTest::SetUp();
    WriteIni(kTitles);
  }
  void TearDown() override {
    JMDSetSaveFiles(nullptr);
    JMDTest::TearDown();
  }
};

// The sample saved: titles from [Titles], rows by key column in index order, empty fields
// as "*", quotes where a value holds white space or a quote, LF line ends; the sample's own
// comment lines are gone. Regenerate with QV_REGENERATE=1 and review the difference.
TEST_F(JMDSaveTest, SavesTheSample) {
  jmd_ = JMDOpen((std::string(QV_TEST_DATA) + "/sample.jmd").c_str());
  ASSERT_NE(jmd_, nullptr);
  std::string saved = Saved();
  std::string golden = std::string(QV_TEST_DATA) + "/sample_saved.jmd";
  if (std::getenv("QV_REGENERATE")) std::ofstream(golden, std::ios::binary) << saved;
  EXPECT_EQ(saved, ReadFile(golden));
  // Loading what was saved and saving again changes nothing.
  ASSERT_NE(Load(saved, "again.jmd"), nullptr);
  EXPECT_EQ(Saved("again2.jmd"), saved);
}

TEST_F(JMDSaveTest, ValuesSurviveSaveAndLoad) {
  const std::string h = Header();
  struct Case {
    std::string row;    // as loaded
    std::string saved;  // the line written for it
  } cases[] = {
      {"!f JOB PR form.mdf", "!f JOB PR form.mdf * 0 * * * * * *"},
      {"!x T c prog \"-opt \"\"a phrase\"\"\"", "!x T c prog \"-opt \"\"a phrase\"\"\" *"},
      {"!x T c prog \"tab\there\"", "!x T c prog \"tab\there\" *"},
      {"!p P I dev parms 3 \"kept comment\"", "!p P I dev parms 3 \"kept comment\""},
      {"!p P I dev \"\"\"\" 3", "!p P I dev \"\"\"\" 3 *"},  // two quote characters
      {"!m M 42 *", "!m M 42 *"},
      {"!f J P f * 1 \" \" T \"\" * *", "!f J P f * 1 \" \" T \"\" * * *"},  // a blank and a quote as characters
      {"!x \"\" \"\"\"\" \"\"\"a b\"", "!x \"\" \"\"\"\" \"\"\"a b\" * *"},  // quotes only, and leading
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_NE(Load(h + cases[i].row + "\n"), nullptr) << "case " << i;
    std::string first = Saved();
    EXPECT_NE(first.find("\n" + cases[i].saved + "\n"), std::string::npos) << "case " << i << "\n" << first;
    ASSERT_NE(Load(first), nullptr) << "case " << i;
    EXPECT_EQ(Saved(), first) << "case " << i;
  }
}

TEST_F(JMDSaveTest, RowsOutOfTheKeyIndexAreLeftOut) {
  ASSERT_NE(Load(Header() + "!p A a\n!p B b\n!p C c\n"), nullptr);
  ASSERT_TRUE(GDBIndexRowDelete(jmd_->table[kJMDPrinters], 2, kPRPrinterName));
  std::string saved = Saved();
  EXPECT_NE(saved.find("!p A a"), std::string::npos);
  EXPECT_EQ(saved.find("!p B b"), std::string::npos);
  EXPECT_NE(saved.find("!p C c"), std::string::npos);
}

TEST_F(JMDSaveTest, ALineBreakInAValueIsRefused) {
  ASSERT_NE(Load(Header() + "!x T c prog parms\n"), nullptr);
  JMDTask row;
  ASSERT_TRUE(GDBRowGet(jmd_->table[kJMDTasks], 1, &row));
  std::strcpy(row.TaskParms, "two\nlines");
  ASSERT_TRUE(GDBRowUpdate(jmd_->table[kJMDTasks], 1, &row));
  std::string before = ReadFile(Path("jobs.jmd"));
  Messages();
  EXPECT_FALSE(JMDSave(jmd_, Path("jobs.jmd").c_str()));
  std::string log = LogText();
  EXPECT_EQ(Errors(), std::vector<int>{-393});
  EXPECT_NE(log.find("field TaskParms"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(Path("jobs.jmd")), before);
}

std::string g_indexFile;
bool FailLastLeaf(const VList* vl, bool write, std::int32_t record) {
  return !write && record == 4 && g_indexFile == VLName(vl);
}

// A walk that breaks off on an unreadable index node is no end of the rows: nothing is
// saved rather than a file without them.
TEST_F(JMDSaveTest, UnreadableIndexSavesNothing) {
  std::string text = Header();
  for (int i = 100; i < 300; ++i) text += "!x T" + std::to_string(i) + " c p o\n";
  ASSERT_NE(Load(text), nullptr);
  std::string before = ReadFile(Path("jobs.jmd"));
  g_indexFile = std::string(GDBTableName(jmd_->table[kJMDTasks])) + ".i01";  // TaskId's index
  VLSetFaultHook(FailLastLeaf);
  EXPECT_FALSE(JMDSave(jmd_, Path("jobs.jmd").c_str()));
  VLSetFaultHook(nullptr);
  EXPECT_EQ(ReadFile(Path("jobs.jmd")), before);
  EXPECT_TRUE(JMDSave(jmd_, Path("jobs.jmd").c_str()));
  EXPECT_NE(ReadFile(Path("jobs.jmd")).find("!x T299 c p o"), std::string::npos);
}

TEST_F(JMDSaveTest, BackupNames) {
  struct Case {
    const char* file;
    const char* backup;
  } cases[] = {
      {"jobs.jmd", "jobs.JBK"},
      {"jobs", "jobs.JBK"},
      {"dir.d/jobs", "dir.d/jobs.JBK"},
      {"dir.d\\jobs", "dir.d\\jobs.JBK"},
      {"/srv/q/jobs.x.jmd", "/srv/q/jobs.x.JBK"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(JMDBackupName(cases[i].file), cases[i].backup) << "case " << i;
}

TEST_F(JMDSaveTest, OldFileBecomesTheBackup) {
  ASSERT_NE(Load(Header() + "!m NEW 1\n"), nullptr);
  Write("jobs.JBK", "an older backup");
  std::string old = ReadFile(Path("jobs.jmd"));
  ASSERT_TRUE(JMDSave(jmd_, Path("jobs.jmd").c_str()));
  EXPECT_EQ(ReadFile(Path("jobs.JBK")), old);
  EXPECT_NE(ReadFile(Path("jobs.jmd")).find("!m NEW 1"), std::string::npos);
  // Without an old file there is no backup to keep.
  ASSERT_TRUE(JMDSave(jmd_, Path("fresh").c_str()));
  EXPECT_FALSE(std::filesystem::exists(Path("fresh.JBK")));
}

// A JMD that is a symbolic link (to a file in another directory, by a relative name): the
// backup is a file of its own with the content the link's target had, the new text lands
// in the target, and the link stays a link.
TEST_F(JMDSaveTest, ALinkedJmdBacksUpItsTargetAndStaysALink) {
  namespace fs = std::filesystem;
  ASSERT_NE(Load(Header() + "!m NEW 1\n"), nullptr);
  fs::create_directories(Path("real"));
  fs::create_directories(Path("conf"));
  const std::string old = Header() + "!m OLD 2\n";
  Write("real/jobs.jmd", old);
  fs::create_symlink("../real/jobs.jmd", Path("conf/jobs.jmd"));
  ASSERT_TRUE(JMDSave(jmd_, Path("conf/jobs.jmd").c_str()));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path("conf/jobs.jmd"))));
  EXPECT_EQ(fs::read_symlink(Path("conf/jobs.jmd")), "../real/jobs.jmd");
  EXPECT_NE(ReadFile(Path("real/jobs.jmd")).find("!m NEW 1"), std::string::npos);
  const fs::file_status backup = fs::symlink_status(Path("conf/jobs.JBK"));
  EXPECT_TRUE(fs::is_regular_file(backup)) << "the backup is not a file of its own";
  EXPECT_EQ(ReadFile(Path("conf/jobs.JBK")), old);
  EXPECT_FALSE(fs::exists(Path("real/jobs.JBK")));
}

}  // namespace
