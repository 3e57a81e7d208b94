// The database editor on the headless kit: loading, saving with the backup, the lists and
// their pages, the row dialogs and the row commands.
#include <sys/stat.h>

#include "jobdb/jmd_save_files.h"
#include "jobdb/gdb_query.h"
#include "port/kit/backend.h"
#include "qvserver/qvcntrl/jmd_dialogs.h"
#include "qvserver/qvcntrl/tests/jmd_test_support.h"

namespace {

using kit::Window;

// Each case runs SetUp and TearDown itself to get a fresh console. The SetUp after the loop
// balances the TearDown that gtest runs once the body ends.
TEST_F(JmdTest, LoadFailures) {
  struct {
    const char* jmdName;  // the value of JMDFileName
    const char* text;     // the file, nullptr for none
    const char* first;    // how the first box begins
  } const cases[] = {
      {"x", nullptr, "Section [Options] of "},
      {"jobs.jmd", nullptr, "Unable to open the job management database file "},
      {"jobs.jmd", "# Vorlane Job Management Database (JMD) file\n!x T1 * \"prog\n!x T2 * prog * *\n",
       "The job management database "},
  };
  for (const auto& c : cases) {
    SetUp();
    // The one-character value is written bare, without a path: the console takes it as no setting
    // at all.
    const std::string jmd = *c.jmdName == 'x' ? std::string("x") : Path(c.jmdName);
    Write("main.ini", "[Vorlane]\nWindowTitle=Main\n[Options]\nJMDFileName=" + jmd + "\n");
    if (c.text) Write(c.jmdName, c.text);
    task = Start();
    h->Command(task, kCmdJmdTasks);
    const auto got = BoxTexts();
    ASSERT_FALSE(got.empty()) << c.jmdName;
    EXPECT_TRUE(got.front().starts_with(c.first)) << got.front();
    if (c.text) {
      EXPECT_NE(got.front().find("damaged at line 2"), std::string::npos) << got.front();
    }
    // With a file name set, two boxes come in order: first the reason, then the statement that the
    // database cannot be loaded.
    if (*c.jmdName != 'x') {
      ASSERT_EQ(got.size(), 2u);
      EXPECT_TRUE(got[1].starts_with("The job management database ") && got[1].ends_with("jobs.jmd cannot be loaded.")) << got[1];
    } else {
      EXPECT_TRUE(got.front().ends_with(" has no JMDFileName setting.")) << got.front();
    }
    TearDown();
  }
  SetUp();
}

// The backup's name is the file's name with its extension replaced by JBK, or with .JBK appended
// when it has none. The dot in "dir.d/jobs" belongs to the directory, so it does not count as an
// extension.
TEST_F(JmdTest, SaveKeepsTheOldFileAsTheBackup) {
  struct {
    const char* name;
    const char* backup;
  } const cases[] = {{"jobs.jmd", "jobs.JBK"}, {"jobs", "jobs.JBK"}, {"dir.d/jobs", "dir.d/jobs.JBK"}};
  for (const auto& c : cases) {
    SetUp();
    const std::string file = Path(c.name);
    Write("main.ini", "[Vorlane]\nWindowTitle=Main\n[Options]\nJMDFileName=" + file + "\n");
    Write(c.name, "# Vorlane Job Management Database (JMD) file\n" + Step("INV", "T1") + Step("INV", "T2"));
    // An earlier backup is already there, so the save has to replace it.
    Write(c.backup, "an older backup\n");
    ::chmod(file.c_str(), 0640);
    // Keeps a copy of the file as it was before the edit; the backup must match it byte for byte.
    Write("before", Read(file));
    task = Start();
    const Window jobs = OpenList(kCmdJmdJobs, EditorKind::kJobs);
    const Window job = OpenJob(jobs, 0);
    h->Select(job, kListBox, 1);
    h->Command(task, kCmdDelete);
    Save();
    EXPECT_TRUE(BoxTexts().size() == 1) << c.name;  // the delete question only
    EXPECT_EQ(std::system(("cmp -s " + Path("before") + " " + Path(c.backup)).c_str()), 0) << c.name;
    EXPECT_EQ(StepsOf(file), "INV T1\n") << c.name;
    struct stat st {};
    ::stat(file.c_str(), &st);
    // The saved file keeps the 0640 mode set before the console started.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << c.name;
    EXPECT_FALSE(JmdIsDirty());
    TearDown();
  }
  SetUp();
}

// Job names are case-sensitive, unlike printer names, where "p1" collides with P1.
TEST_F(JmdTest, JobNamesDifferingInCaseAreTwoJobs) {
  WriteJmd(Step("abc", "T1") + Step("ABC", "T2") + Step("abc", "T3") + Step("Zed", "T4"));
  task = Start();
  const Window jobs = OpenList(kCmdJmdJobs, EditorKind::kJobs);
  std::vector<std::string> names = Keys(jobs);
  // Sorted here because the test does not fix the order in which the list shows abc and ABC.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ABC", "Zed", "abc"}));
  const auto lines = kit::ListLines(jobs, kListBox);
  // Finds the row of abc by its text, for the same reason.
  const int lower = static_cast<int>(std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("abc"); }) - lines.begin());
  const Window job = OpenJob(jobs, lower);
  // T1 and T3 are joined although a step of ABC lies between them in the file. The empty key is
  // the blank line that ends a step list, where a new step can be appended.
  EXPECT_EQ(Keys(job), (std::vector<std::string>{"T1", "T3", ""}));
  // The job list is disabled while a job's step window is open, and enabled again when that window
  // closes.
  EXPECT_FALSE(kit::FindWindow(jobs)->enabled);
}

TEST_F(JmdTest, PagesOfAThousandLines) {
  std::string rows;
  // The zero padding makes the order by id the same as the order by number, so the page limits can
  // be told in advance.
  for (int i = 1; i <= 2500; ++i) rows += "!x " + Numbered("T%04d", i) + " * prog * *\n";
  WriteJmd(rows);
  task = Start();
  const Window w = OpenList(kCmdJmdTasks, EditorKind::kTasks);
  struct {
    int button;  // 0: none (the first page)
    // 2500 rows make pages of 1000, 1000 and 500: T0001 to T1000, T1001 to T2000 and T2001 to
    // T2500.
    std::string first, last;
    bool previous, next;
  } const steps[] = {{0, "T0001", "T1000", false, true},
                     {kListNext, "T1001", "T2000", true, true},
                     {kListNext, "T2001", "T2500", true, false},
                     {kListPrevious, "T1001", "T2000", true, true},
                     {kListPrevious, "T0001", "T1000", false, true}};
  for (const auto& s : steps) {
    if (s.button) h->Click(w, s.button);
    const auto keys = Keys(w);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), s.first) << s.button;
    EXPECT_EQ(keys.back(), s.last) << s.button;
    // With more than one page both buttons stay visible; at either end the one that leads nowhere
    // is only disabled.
    EXPECT_TRUE(kit::CtlShown(w, kListPrevious) && kit::CtlShown(w, kListNext));
    EXPECT_EQ(kit::CtlEnabled(w, kListPrevious), s.previous) << s.first;
    EXPECT_EQ(kit::CtlEnabled(w, kListNext), s.next) << s.first;
  }
}

// 1001 rows need two pages. After one is deleted, the remaining 1000 fit on one, so the page
// buttons disappear and T1001 moves up into view.
TEST_F(JmdTest, DeletingFromAThousandAndOneTasksShowsThemAll) {
  std::string rows;
  for (int i = 1; i <= 1001; ++i) rows += "!x " + Numbered("T%04d", i) + " * prog * *\n";
  WriteJmd(rows);
  task = Start();
  const Window w = OpenList(kCmdJmdTasks, EditorKind::kTasks);
  // Row 4, counted from 0, is T0005.
  h->Select(w, kListBox, 4);
  h->Click(w, kListDelete);
  EXPECT_FALSE(kit::CtlShown(w, kListPrevious) || kit::CtlShown(w, kListNext));
  const auto keys = Keys(w);
  EXPECT_EQ(keys.size(), 1000u);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "T0005"), 0);
  EXPECT_EQ(keys.back(), "T1001");
  Save();
  // Counts the task rows in the saved file, so that rows beyond the first page are known to be
  // written too.
  EXPECT_EQ(Run("awk '$1 == \"!x\"' " + Path("jmd.ini") + " | wc -l"), "1000\n");
}

TEST_F(JmdTest, NewStepsInTheMiddleAndAtTheEnd) {
  WriteJmd(Step("INV", "S1") + Step("INV", "S2") + Step("INV", "S3") + Step("INV", "S4") + Step("INV", "S5") +
           "!x NEW * prog * *\n!x LAST * prog * *\n");
  task = Start();
  const Window job = OpenJob(OpenList(kCmdJmdJobs, EditorKind::kJobs), 0);
  struct {
    int line;  // selected before New Step
    const char* taskId;
    std::vector<std::string> want;
  } const cases[] = {{2, "NEW", {"S1", "S2", "NEW", "S3", "S4", "S5", ""}},
                     {6, "LAST", {"S1", "S2", "NEW", "S3", "S4", "S5", "LAST", ""}}};
  for (const auto& c : cases) {
    h->Select(job, kListBox, c.line);
    h->OnModal(kResStepDialog, [&](Window d) {
      // For a new step the form field is filled in from the job's name with .mdf added.
      EXPECT_EQ(kit::CtlGetText(d, kStepForm), "INV.mdf");
      h->Type(d, kStepTaskId, c.taskId);
      h->Click(d, kIdOk);
    });
    h->Click(job, kListNew);
    EXPECT_EQ(Keys(job), c.want) << c.taskId;
  }
  Save();
  EXPECT_EQ(StepsOf(Path("jmd.ini")), "INV S1\nINV S2\nINV NEW\nINV S3\nINV S4\nINV S5\nINV LAST\n");
}

TEST_F(JmdTest, StepDialogStores) {
  WriteJmd(Step("INVOICE", "S1") + Step("INV.X", "S1"));
  task = Start();
  const Window jobs = OpenList(kCmdJmdJobs, EditorKind::kJobs);
  struct {
    int line;
    const char* form;  // typed into the form field
    const char* want;  // the form file stored
  } const cases[] = {{0, "", "INV.X"}, {1, "", "INVOICE.mdf"}, {1, "  other.mdf ", "other.mdf"}};
  for (const auto& c : cases) {
    const Window job = OpenJob(jobs, c.line);
    h->Select(job, kListBox, 0);
    h->OnModal(kResStepDialog, [&](Window d) {
      h->Type(d, kStepForm, c.form);
      h->Type(d, kStepOnError, "s");
      h->Type(d, kStepMacro, "");
      h->Click(d, kIdOk);
    });
    h->Click(job, kListEdit);
    // The step window has to close before the next case, because the job list is disabled while it
    // is open.
    h->Close(job);
    h->Focus(jobs);
  }
  Save();
  // Shows each job's last edit as saved: "  other.mdf " has lost its outer blanks and the typed
  // "s" is stored as "S".
  EXPECT_EQ(Run("awk '$1 == \"!f\" { print $2, $4, $6, $11 }' " + Path("jmd.ini")), "INV.X INV.X 1 S\nINVOICE other.mdf 1 S\n");
}

// The check returns true for an id that may be used. Device names match in any case; LPT and COM
// count only with a single digit other than 0, so LPT0, LPT10 and plain COM pass. An empty id
// passes too.
TEST(JmdChecks, ReservedDeviceNames) {
  struct {
    const char* id;
    bool allowed;
  } const cases[] = {{"LPT3", false}, {"Com1", false}, {"prn", false}, {"CON", false}, {"aux", false},
                     {"LPT10", true}, {"LPT0", true},  {"COM", true},  {"", true},     {"P1", true}};
  for (const auto& c : cases) EXPECT_EQ(JmdDeviceNameCheck(c.id), c.allowed) << c.id;
}

// The database is loaded once for all cases, so the rows accepted on the way, such as T2, stay in
// it. A printer name of one blank counts as empty, and printer names match without regard to case.
TEST_F(JmdTest, RowDialogChecks) {
  WriteJmd(Step("INV", "S1") + "!x T1 * prog * *\n!p P1 * LPT1 * 50 *\n!m M1 0 *\n");
  task = Start();
  struct {
    int command;
    EditorKind kind;
    int dialog, field;
    const char* value;
    const char* box;  // "" when accepted
  } const cases[] = {
      {kCmdJmdTasks, EditorKind::kTasks, kResTaskDialog, kTaskId, "", "Please enter a task id."},
      {kCmdJmdTasks, EditorKind::kTasks, kResTaskDialog, kTaskId, "T1", "A task with this id is already defined."},
      {kCmdJmdTasks, EditorKind::kTasks, kResTaskDialog, kTaskId, "T2", ""},
      {kCmdJmdPrinters, EditorKind::kPrinters, kResPrinterDialog, kPrnName, " ", "Please enter a printer name."},
      {kCmdJmdPrinters, EditorKind::kPrinters, kResPrinterDialog, kPrnName, "p1", "A printer of this name is already defined."},
      {kCmdJmdPrinters, EditorKind::kPrinters, kResPrinterDialog, kPrnId, "LPT3", "This printer id is the name of a device and cannot be used."},
      {kCmdJmdPrinters, EditorKind::kPrinters, kResPrinterDialog, kPrnId, "LPT10", ""},
      {kCmdJmdMemory, EditorKind::kManagedMemory, kResMemoryDialog, kMemId, "", "Please enter a printer id."},
      {kCmdJmdMemory, EditorKind::kManagedMemory, kResMemoryDialog, kMemId, "Com1", "This printer id is the name of a device and cannot be used."},
      {kCmdJmdMemory, EditorKind::kManagedMemory, kResMemoryDialog, kMemId, "M1", "Managed memory is already defined for this printer id."},
  };
  for (const auto& c : cases) {
    const Window w = OpenList(c.command, c.kind);
    h->ClearRecords();
    bool closed = false;
    h->OnModal(c.dialog, [&](Window d) {
      // Printer names the dialog's name field needs for a printer id check.
      if (c.dialog == kResPrinterDialog && c.field == kPrnId) h->Type(d, kPrnName, std::string("N") + c.value);
      h->Type(d, c.field, c.value);
      h->Click(d, kIdOk);
      closed = !kit::WinExists(d);
    });
    h->Click(w, kListNew);
    EXPECT_EQ(BoxTexts(), *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{}) << c.value;
    // A dialog closes only when its value is accepted; a refusal shows one box, beeps and leaves
    // it open.
    EXPECT_EQ(closed, !*c.box) << c.value;
    EXPECT_EQ(h->beeps() > 0, *c.box != '\0') << c.value;
    h->Close(w);
  }
}

// The printer list opens on P0001 to P1000, while P1250x sorts just after P1250 on the second
// page. Adding it from another window must turn the open list to that page and select the new row.
TEST_F(JmdTest, PrinterAddedFromTheStepDialogShowsInTheOpenList) {
  std::string rows = Step("INV", "S1");
  for (int i = 1; i <= 1500; ++i) rows += "!p " + Numbered("P%04d", i) + " * LPT1 * 50 *\n";
  WriteJmd(rows);
  task = Start();
  const Window printers = OpenList(kCmdJmdPrinters, EditorKind::kPrinters);
  const Window job = OpenJob(OpenList(kCmdJmdJobs, EditorKind::kJobs), 0);
  h->Select(job, kListBox, 0);
  h->OnModal(kResStepDialog, [&](Window d) {
    // Registered inside the step dialog's handler because the printer dialog opens on top of it,
    // when Add Printer is clicked.
    h->OnModal(kResPrinterDialog, [&](Window p) {
      h->Type(p, kPrnName, "P1250x");
      h->Click(p, kIdOk);
    });
    h->Click(d, kStepAddPrinter);
    // The new printer's name is put into the step's printer field, and OK then stores it in the
    // step.
    EXPECT_EQ(kit::CtlGetText(d, kStepPrinter), "P1250x");
    h->Click(d, kIdOk);
  });
  h->Click(job, kListEdit);
  const int line = kit::ListFirstSelected(printers, kListBox);
  ASSERT_GE(line, 0);
  EXPECT_EQ(Keys(printers)[static_cast<std::size_t>(line)], "P1250x");
  EXPECT_EQ(Keys(printers).front(), "P1001");
  EXPECT_TRUE(kit::CtlEnabled(printers, kListPrevious));
  EXPECT_EQ(Keys(job)[0], "S1");
  // The step's row in the job window was redrawn with the new printer.
  EXPECT_NE(kit::ListGet(job, kListBox, 0).find("P1250x"), std::string::npos);
}

// Three names are refused in turn: none, one with a blank inside, and one in use. The fourth is
// accepted and opens a step window for a job that has no steps yet.
TEST_F(JmdTest, JobWithoutStepsAndNewJob) {
  WriteJmd(Step("INV", "S1"));
  task = Start();
  const Window jobs = OpenList(kCmdJmdJobs, EditorKind::kJobs);
  struct {
    const char* name;
    const char* box;
  } const names[] = {{"", "Please enter a job name."},
                     {"TWO WORDS", "A job name cannot hold a blank or a tab."},
                     {"INV", "A job of this name is already defined."},
                     {"NEWJOB", ""}};
  for (const auto& n : names) {
    h->ClearRecords();
    h->OnModal(kResJobNameDialog, [&](Window d) {
      h->Type(d, kJobNameField, n.name);
      h->Click(d, kIdOk);
    });
    h->Click(jobs, kListNew);
    EXPECT_EQ(BoxTexts(), *n.box ? std::vector<std::string>{n.box} : std::vector<std::string>{}) << n.name;
  }
  const Window job = EditorWindowGet(EditorKind::kJobSteps);
  ASSERT_NE(job, kit::kNoWindow);
  EXPECT_EQ(kit::WinGetTitle(job), "New Job");
  // A job without steps still shows the blank line; selecting it is how the first step gets in.
  EXPECT_EQ(kit::ListLines(job, kListBox), std::vector<std::string>{""});
  EXPECT_EQ(kit::ListFirstSelected(job, kListBox), -1) << "the empty job's blank line is selected";
  EXPECT_FALSE(kit::CtlEnabled(job, kListUp) || kit::CtlEnabled(job, kListDown));
  EXPECT_EQ(Keys(jobs), (std::vector<std::string>{"INV", "NEWJOB"}));
  EXPECT_EQ(kit::ListFirstSelected(jobs, kListBox), 1);
  // A step for the new job, saved.
  h->Select(job, kListBox, 0);
  // OK is clicked with nothing typed, so the step is stored with the dialog's own values; its task
  // is QVMERGE, as the saved file shows.
  h->OnModal(kResStepDialog, [&](Window d) { h->Click(d, kIdOk); });
  h->Click(job, kListNew);
  h->Close(job);
  EXPECT_TRUE(kit::FindWindow(jobs)->enabled);
  Save();
  EXPECT_EQ(StepsOf(Path("jmd.ini")), "INV S1\nNEWJOB QVMERGE\n");
}

TEST_F(JmdTest, CutTwoStepsAndPasteThemBeforeTheFirst) {
  WriteJmd(Step("INV", "S1") + Step("INV", "S2") + Step("INV", "S3") + Step("INV", "S4") + Step("INV", "S5"));
  task = Start();
  const Window job = OpenJob(OpenList(kCmdJmdJobs, EditorKind::kJobs), 0);
  h->SelectMany(job, kListBox, {1, 2});
  EXPECT_TRUE(kit::MenuEnabled(task, kCmdCut));
  // Nothing has been cut or copied yet, so there is nothing to paste.
  EXPECT_FALSE(kit::MenuEnabled(task, kCmdPaste));
  h->Command(task, kCmdCut);
  EXPECT_EQ(Keys(job), (std::vector<std::string>{"S1", "S4", "S5", ""}));
  h->Select(job, kListBox, 0);
  EXPECT_TRUE(kit::MenuEnabled(task, kCmdPaste));
  h->Command(task, kCmdPaste);
  EXPECT_EQ(Keys(job), (std::vector<std::string>{"S2", "S3", "S1", "S4", "S5", ""}));
  EXPECT_EQ(kit::ListFirstSelected(job, kListBox), 0);
  Save();
  EXPECT_EQ(StepsOf(Path("jmd.ini")), "INV S2\nINV S3\nINV S1\nINV S4\nINV S5\n");
}

TEST_F(JmdTest, MoveStepsDownAndUp) {
  WriteJmd(Step("INV", "S1") + Step("INV", "S2") + Step("INV", "S3") + Step("INV", "S4") + Step("INV", "S5"));
  task = Start();
  const Window job = OpenJob(OpenList(kCmdJmdJobs, EditorKind::kJobs), 0);
  struct {
    std::vector<int> selected;
    int button;
    std::vector<std::string> want;
    bool moved;
  } const cases[] = {
      {{1, 2}, kListDown, {"S1", "S4", "S2", "S3", "S5", ""}, true},
      {{0}, kListUp, {"S1", "S4", "S2", "S3", "S5", ""}, false},
      {{4}, kListDown, {"S1", "S4", "S2", "S3", "S5", ""}, false},
      {{3, 4}, kListUp, {"S1", "S4", "S3", "S5", "S2", ""}, true},
  };
  for (const auto& c : cases) {
    h->SelectMany(job, kListBox, c.selected);
    EXPECT_EQ(kit::CtlEnabled(job, c.button), c.moved) << c.button;
    // Called directly, not through the button, so the function itself must leave the list
    // unchanged at either end.
    JmdMoveSteps(job, c.button == kListDown);
    EXPECT_EQ(Keys(job), c.want);
  }
  Save();
  EXPECT_EQ(StepsOf(Path("jmd.ini")), "INV S1\nINV S4\nINV S3\nINV S5\nINV S2\n");
}

// A's steps lie on both sides of B's in the file, and deleting the job must take both while B and
// C keep theirs.
TEST_F(JmdTest, DeletedJobLeavesTheSavedFile) {
  WriteJmd(Step("A", "S1") + Step("B", "S2") + Step("A", "S3") + Step("C", "S4"));
  task = Start();
  const Window jobs = OpenList(kCmdJmdJobs, EditorKind::kJobs);
  h->Select(jobs, kListBox, 0);
  // The first answer cancels, which must leave the list as it was; the second, 1, confirms.
  h->QueueAnswer(2);  // Cancel
  h->Command(task, kCmdDelete);
  EXPECT_EQ(Keys(jobs), (std::vector<std::string>{"A", "B", "C"}));
  h->QueueAnswer(1);
  h->Command(task, kCmdDelete);
  EXPECT_EQ(Keys(jobs), (std::vector<std::string>{"B", "C"}));
  Save();
  EXPECT_EQ(StepsOf(Path("jmd.ini")), "B S2\nC S4\n");
}

// The printer list shows a physical device whole, as long as a row holds it.
TEST_F(JmdTest, PrinterListShowsTheWholeDevice) {
  const std::string device = "/srv/vorlane/output/invoices/laser-floor-2.prn";  // 46 characters
  WriteJmd("!p P1 ID1 " + device + " * 50 *\n");
  task = Start();
  const Window printers = OpenList(kCmdJmdPrinters, EditorKind::kPrinters);
  const std::vector<std::string> lines = kit::ListLines(printers, kListBox);
  ASSERT_EQ(lines.size(), 1u);
  // The name and id are padded to their columns; the device comes last and is not cut.
  EXPECT_EQ(lines[0], "P1            ID1        " + device);
}

// A printer that job steps name is deleted only after a question that names the jobs;
// one that none names gets the usual question.
TEST_F(JmdTest, DeletingAPrinterThatJobsUseAsksFirst) {
  // P1 is named twice by A and once by B as "p1": the question names each job once and ignores
  // case. C names P2x, which is not P2, so deleting P2 gets the usual question.
  WriteJmd("!p P1 * LPT1 * 50 *\n!p P2 * LPT2 * 50 *\n" + Step("A", "S1", "P1") + Step("B", "S2", "p1") +
           Step("A", "S3", "P1") + Step("C", "S4", "P2x"));
  task = Start();
  const Window printers = OpenList(kCmdJmdPrinters, EditorKind::kPrinters);
  const std::string inUse =
      "The printer P1 is named by the job steps of A, B, which would then name a printer that does not exist. "
      "Delete it anyway?";
  struct Case {
    int line;
    int answer;  // 1 delete, 2 cancel
    const char* question;
    std::vector<std::string> left;
  } cases[] = {
      {0, 2, inUse.c_str(), {"P1", "P2"}},
      {1, 2, "Delete the selected entries?", {"P1", "P2"}},
      {0, 1, inUse.c_str(), {"P2"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Both cancelled cases leave the two printers in place, so the line numbers still hold for the
    // last case, which deletes P1.
    h->Select(printers, kListBox, c.line);
    h->ClearRecords();
    h->QueueAnswer(c.answer);
    h->Command(task, kCmdDelete);
    ASSERT_EQ(h->boxes().size(), 1u) << "case " << i;
    EXPECT_EQ(h->boxes()[0].text, c.question) << "case " << i;
    EXPECT_EQ(Keys(printers), c.left) << "case " << i;
  }
}

// A copied row can be pasted only into a list of its own kind. A pasted task or job opens its
// dialog filled in from the original, and needs a key that is not in use.
TEST_F(JmdTest, CopyAndPasteRows) {
  WriteJmd("!x T1 * prog opts note\n!p P1 * LPT1 * 50 *\n" + Step("A", "S1") + Step("A", "S2"));
  task = Start();
  const Window tasks = OpenList(kCmdJmdTasks, EditorKind::kTasks);
  h->Select(tasks, kListBox, 0);
  h->Command(task, kCmdCopy);
  EXPECT_TRUE(kit::MenuEnabled(task, kCmdPaste));
  const Window printers = OpenList(kCmdJmdPrinters, EditorKind::kPrinters);
  h->Select(printers, kListBox, 0);
  // The copied row is a task, so Paste goes off while the printer list is in front and is usable
  // again once the task list has the focus.
  EXPECT_FALSE(kit::MenuEnabled(task, kCmdPaste));
  h->Focus(tasks);
  h->ClearRecords();
  int tries = 0;
  h->OnModal(kResTaskDialog, [&](Window d) {
    EXPECT_EQ(kit::CtlGetText(d, kTaskName), "prog");
    // The dialog still holds T1, the copied id, so the first OK is refused; with T2 typed the
    // second one stores the row.
    h->Click(d, kIdOk);  // the copied key: refused
    ++tries;
    if (kit::WinExists(d)) h->Type(d, kTaskId, "T2");
    h->Click(d, kIdOk);
  });
  h->Command(task, kCmdPaste);
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"A task with this id is already defined."});
  EXPECT_EQ(Keys(tasks), (std::vector<std::string>{"T1", "T2"}));
  // A job copied and pasted under a new name.
  const Window jobs = OpenList(kCmdJmdJobs, EditorKind::kJobs);
  h->Select(jobs, kListBox, 0);
  h->Command(task, kCmdCopy);
  h->OnModal(kResJobNameDialog, [&](Window d) {
    EXPECT_EQ(kit::CtlGetText(d, kJobNameField), "A");
    h->Type(d, kJobNameField, "B");
    h->Click(d, kIdOk);
  });
  h->Command(task, kCmdPaste);
  const Window job = EditorWindowGet(EditorKind::kJobSteps);
  ASSERT_NE(job, kit::kNoWindow);
  // The steps came along with the job, and the new job's step window opens on them.
  EXPECT_EQ(Keys(job), (std::vector<std::string>{"S1", "S2", ""}));
  Save();
  EXPECT_EQ(StepsOf(Path("jmd.ini")), "A S1\nA S2\nB S1\nB S2\n");
}

// A move alone makes the database dirty. Saving clears that, so Exit ends the console without a
// question.
TEST_F(JmdTest, SaveThenExitAsksNothing) {
  WriteJmd(Step("A", "S1") + Step("A", "S2"));
  task = Start();
  const Window job = OpenJob(OpenList(kCmdJmdJobs, EditorKind::kJobs), 0);
  h->Select(job, kListBox, 0);
  JmdMoveSteps(job, true);
  EXPECT_TRUE(JmdIsDirty());
  Save();
  h->ClearRecords();
  h->Command(task, kCmdExit);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_TRUE(kit::AppEnded());
}

// A save that fails keeps the console, its windows and the edits.
class FailingCommit : public JMDSaveFiles {
 public:
  // Refuses each commit, so a save that uses this object fails at that step.
  bool Commit(port::AtomicFile&) override { return false; }
};

TEST_F(JmdTest, FailingSaveKeepsTheEdits) {
  WriteJmd(Step("A", "S1") + Step("A", "S2"));
  const std::string before = Read(Path("jmd.ini"));
  task = Start();
  const Window job = OpenJob(OpenList(kCmdJmdJobs, EditorKind::kJobs), 0);
  h->Select(job, kListBox, 0);
  JmdMoveSteps(job, true);
  FailingCommit failing;
  // The hook points to a local object, so it must be reset before the test returns; nullptr brings
  // back the normal saving, which the later Save() uses.
  JMDSetSaveFiles(&failing);
  h->ClearRecords();
  // Exit finds unsaved changes and asks; answer 1 chooses to save, and that save then fails.
  h->QueueAnswer(1);  // Save
  h->Command(task, kCmdExit);
  JMDSetSaveFiles(nullptr);
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_TRUE(BoxTexts().back().ends_with("could not be saved; the changes are kept.")) << BoxTexts().back();
  EXPECT_TRUE(kit::WinExists(task));
  EXPECT_TRUE(kit::WinExists(job));
  EXPECT_TRUE(JmdIsDirty());
  // The failed save left the file on disk byte for byte as it was.
  EXPECT_EQ(Read(Path("jmd.ini")), before);
  Save();
  EXPECT_FALSE(JmdIsDirty());
  // The move made before the failure was still in memory, so the second save writes S2 ahead of
  // S1.
  EXPECT_EQ(StepsOf(Path("jmd.ini")), "A S2\nA S1\n");
}

}  // namespace

namespace {

// With every query slot taken, a list says so in the internal error box and stays empty.
TEST_F(JmdTest, NoQuerySlotLeft) {
  WriteJmd("!x T1 * prog * *\n!p P1 * LPT1 * 50 *\n");
  task = Start();
  // Opened while slots are free, so that the end of the test can show that a filled list outlives
  // the shortage.
  const Window tasks = OpenList(kCmdJmdTasks, EditorKind::kTasks);
  EXPECT_EQ(Keys(tasks), std::vector<std::string>{"T1"});
  std::vector<GDBQuery*> held;
  // Takes query slots until GDBQueryStart returns null. The queries are kept in held, since each
  // must be stopped later to give its slot back.
  for (GDBQuery* q; (q = GDBQueryStart(JMDEditorTables()->table[kJMDTasks], kTKTaskId, nullptr, false)) != nullptr;)
    held.push_back(q);
  h->ClearRecords();
  const Window printers = OpenList(kCmdJmdPrinters, EditorKind::kPrinters);
  ASSERT_EQ(h->boxes().size(), 1u);
  EXPECT_EQ(h->boxes()[0].kind, kit::BoxKind::kError);
  EXPECT_TRUE(h->boxes()[0].text.starts_with("Internal error 'qvcjmd', line ")) << h->boxes()[0].text;
  // The list window still opens, but without its one printer.
  EXPECT_TRUE(kit::ListLines(printers, kListBox).empty());
  // Gives the slots back before the task list is used again.
  for (GDBQuery* q : held) GDBQueryStop(q);
  // The open list still works.
  h->Focus(tasks);
  h->Select(tasks, kListBox, 0);
  h->Command(task, kCmdCopy);
  EXPECT_TRUE(kit::MenuEnabled(task, kCmdPaste));
}

}  // namespace
