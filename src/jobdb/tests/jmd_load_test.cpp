#include <climits>

#include "jobdb/tests/jmd_fixture.h"

namespace {

TEST_F(JMDTest, LoadsTheSample) {
  jmd_ = JMDOpen((std::string(QV_TEST_DATA) + "/sample.jmd").c_str());
  ASSERT_NE(jmd_, nullptr);
  EXPECT_EQ(GDBRowCount(jmd_->table[kJMDJobSteps]), 4);  // !F and !fxyz count, !z does not
  EXPECT_EQ(GDBRowCount(jmd_->table[kJMDPrinters]), 2);
  EXPECT_EQ(GDBRowCount(jmd_->table[kJMDTasks]), 2);
  EXPECT_EQ(GDBRowCount(jmd_->table[kJMDManagedMemory]), 2);

  auto steps = Rows<JMDJobStep>(kJMDJobSteps, kJSFormName, "invoice");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].Deleted, 'F');
  EXPECT_STREQ(steps[0].PrinterName, "LASER1");
  EXPECT_STREQ(steps[0].PreambleName, "*");
  EXPECT_EQ(steps[0].LoadFlag, '*');
  EXPECT_STREQ(steps[0].Comment, "Monthly invoices");
  EXPECT_STREQ(steps[1].PreambleName, "pre.pcl");
  EXPECT_EQ(steps[1].MacroNum, 2);
  EXPECT_EQ(steps[1].LoadFlag, 'p');
  EXPECT_EQ(steps[1].OutFile, 'A');
  EXPECT_EQ(steps[1].OnErrorFlag, 's');

  // Missing trailing fields are empty.
  auto labels = Rows<JMDJobStep>(kJMDJobSteps, kJSFormName, "LABELS");
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_STREQ(labels[0].MDFName, "label.mdf");
  EXPECT_STREQ(labels[0].PreambleName, "");
  EXPECT_EQ(labels[0].MacroNum, 0);
  EXPECT_EQ(labels[0].LoadFlag, 0);
  EXPECT_STREQ(labels[0].TaskId, "");

  auto printers = Rows<JMDPrinter>(kJMDPrinters, kPRPrinterName, "laser1");
  ASSERT_EQ(printers.size(), 1u);
  EXPECT_STREQ(printers[0].PhysicalDev, "\\\\server\\laser1");
  EXPECT_STREQ(printers[0].PrintDirectorParms, "-opt \"quoted\" value");
  EXPECT_EQ(printers[0].Priority, 5);
  EXPECT_STREQ(printers[0].Comment, "Front office");

  auto tasks = Rows<JMDTask>(kJMDTasks, kTKTaskId, "QVMERGE");
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_STREQ(tasks[0].TaskParms, "-aii @IniFileName -all @LogFileName");

  auto memory = Rows<JMDManagedMemory>(kJMDManagedMemory, kMMPrinterId, "Z1");
  ASSERT_EQ(memory.size(), 1u);
  EXPECT_EQ(memory[0].Amount, -7);
  EXPECT_STREQ(memory[0].Comment, "Label memory");
}

// Error cases, each with the message it reports; a failed load gives no tables.
TEST_F(JMDTest, RefusedFiles) {
  const std::string h = Header();
  struct Case {
    std::string text;
    std::vector<int> errors;
    const char* inLog;  // a text the log must hold
  } cases[] = {
      {"", {-384}, nullptr},
      {"# vorlane job management database (JMD) file\n", {-384}, nullptr},
      {"# Vorlane Job Management Database (JMD)\n", {-384}, nullptr},
      {h + "!p LASER1 L1 dev parms\n!p laser1 L9 dev2 parms2\n", {-370, -387}, "!p laser1 L9 dev2 parms2 - a row before it holds the same key"},
      {h + "!x T1 c p o\n!x t1 c p o\n", {-370, -387}, "!x t1 c p o - a row before it holds the same key"},
      {h + "!m M1 5\n!m m1 6\n", {-370, -387}, "!m m1 6 - a row before it holds the same key"},
      // An absent unique key is "*", as a save would write it.
      {h + "!p\n!p * I2\n", {-370, -387}, "!p * I2   - a row before it holds the same key"},
      // Damaged row lines, named by their line number.
      {h + "!f A B c.mdf\n!f A B c.mdf * 0", {-389}, "damaged at line 3"},
      {h + "!f A B \"c.mdf\n", {-389}, "damaged at line 2"},
      {h + "!f A B c" + std::string(1, '\0') + ".mdf\n", {-389}, "damaged at line 2"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Messages();
    EXPECT_EQ(Load(cases[i].text), nullptr) << "case " << i;
    std::string log = LogText();
    EXPECT_EQ(Errors(), cases[i].errors) << "case " << i;
    if (cases[i].inLog) {
      EXPECT_NE(log.find(cases[i].inLog), std::string::npos) << "case " << i << "\n" << log;
    }
    // A table is named by its kind and the database file, never by its nameless file.
    if (cases[i].errors.front() == -370) {
      const std::string table = "[370]Table !" + cases[i].text.substr(h.size() + 1, 1) + " of " + Path("jobs.jmd");
      EXPECT_NE(log.find(table + " already has a row"), std::string::npos) << "case " << i << "\n" << log;
      EXPECT_EQ(log.find("XXXXXX"), std::string::npos) << "case " << i << "\n" << log;
    }
  }
  // Nothing is left behind by the failed loads.
  EXPECT_EQ(FilesMatching([](const std::string& n) { return n.rfind("QVX", 0) == 0; }), std::vector<std::string>{});
}

TEST_F(JMDTest, MissingFile) {
  Messages();
  EXPECT_EQ(JMDOpen(Path("none.jmd").c_str()), nullptr);
  std::string log = LogText();
  EXPECT_EQ(Errors(), std::vector<int>{-386});
  EXPECT_NE(log.find("Open of jmd failed in jmd: errno 2"), std::string::npos) << log;
  EXPECT_NE(log.find("[386]Unable to open the job management database file " + Path("none.jmd") +
                     ": No such file or directory"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("jmd: database initialized successfully"), std::string::npos) << log;
}

TEST_F(JMDTest, AcceptedOddities) {
  const std::string h = Header();
  struct Case {
    std::string text;
    int jobSteps;
  } cases[] = {
      {h, 0},
      {std::string(kJMDHeader), 0},  // no line end after the header
      {std::string(kJMDHeader) + " plus anything\r\n!f A\r\n", 1},
      {h + "; a comment line\n!z other tag\n  !f  A\n\n", 1},
      {h + "!\n! f A\nf A\n", 0},  // not tags
      {h + "; \"an open quote in a comment\n!f A\n", 1},
      {h + "!f A\n# the last line, not a row, without a line end", 1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Messages();
    ASSERT_NE(Load(cases[i].text), nullptr) << "case " << i;
    EXPECT_EQ(GDBRowCount(jmd_->table[kJMDJobSteps]), cases[i].jobSteps) << "case " << i;
    EXPECT_EQ(Errors(), std::vector<int>{}) << "case " << i;
  }
}

TEST_F(JMDTest, LongValuesAreCut) {
  std::string form(60, 'F');
  Messages();
  ASSERT_NE(Load(Header() + "!f " + form + " P x.mdf * 1234567890123 " + std::string(200, 'L') + "\n"), nullptr);
  auto rows = Rows<JMDJobStep>(kJMDJobSteps, kJSFormName, std::string(51, 'F').c_str());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::string(rows[0].FormName), std::string(51, 'F'));
  EXPECT_EQ(rows[0].MacroNum, INT32_MAX);  // held to 32 bits
  EXPECT_EQ(rows[0].LoadFlag, 'L');
  // The form name, and the 200-character character field (127 fit its buffer).
  EXPECT_EQ(Errors(), (std::vector<int>{-361, -361}));
}

TEST_F(JMDTest, Numbers) {
  struct Case {
    const char* token;
    std::int32_t value;
  } cases[] = {{"12", 12}, {"+12", 12}, {"-7", -7}, {"abc", 0}, {"12abc", 12}, {"*", 0},
               {"-99999999999", INT32_MIN}, {"2147483647", INT32_MAX}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_NE(Load(Header() + "!m M " + cases[i].token + "\n"), nullptr) << "case " << i;
    auto rows = Rows<JMDManagedMemory>(kJMDManagedMemory, kMMPrinterId, "M");
    ASSERT_EQ(rows.size(), 1u) << "case " << i;
    EXPECT_EQ(rows[0].Amount, cases[i].value) << "case " << i;
  }
}

// A row is read whole however long its line is.
TEST_F(JMDTest, LongLinesStayOneRow) {
  std::string parms(1023, 'p');
  std::string comment(81, 'c');
  std::string pad(300, ' ');
  ASSERT_NE(Load(Header() + "!x TASK" + pad + "class" + pad + "prog " + parms + pad + comment + "\n!x NEXT\n"), nullptr);
  auto rows = Rows<JMDTask>(kJMDTasks, kTKTaskId, "TASK");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::string(rows[0].TaskParms), parms);
  EXPECT_EQ(std::string(rows[0].Comment), comment);
  EXPECT_EQ(GDBRowCount(jmd_->table[kJMDTasks]), 2);
}

// The tables live in temporary files whose names are gone as soon as they are open, so a
// server that is killed leaves nothing behind: none is there while the tables are in use,
// whose rows and indexes still answer.
TEST_F(JMDTest, TablesAreTemporaryFilesWithoutNames) {
  auto qvx = [&] { return FilesMatching([](const std::string& n) { return n.rfind("QVX", 0) == 0; }); };
  ASSERT_NE(Load(Header() + "!f A\n!p P\n!p Q\n"), nullptr);
  EXPECT_EQ(qvx(), std::vector<std::string>{}) << "while open";
  EXPECT_EQ(Rows<JMDPrinter>(kJMDPrinters, kPRPrinterName, "Q").size(), 1u);  // through the printer key index
  EXPECT_EQ(GDBRowCount(jmd_->table[kJMDJobSteps]), 1);
  JMDClose(jmd_);
  jmd_ = nullptr;
  EXPECT_EQ(qvx(), std::vector<std::string>{}) << "after the close";
}

}  // namespace
