// What an administrator meets in every window: layouts whose labels fit and whose
// controls do not overlap, a help section for each window, the keys of the unsaved-changes
// question, and INI files edited by hand while the console runs.
#include <fstream>
#include <functional>

#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/jmd_resources.h"
#include "qvserver/qvcntrl/resources_views.h"
#include "qvserver/qvcntrl/tests/jmd_test_support.h"

namespace {

using kit::Window;

struct Resource {
  const char* name;
  std::function<kit::WindowRes()> res;
};

const std::vector<Resource>& AllResources() {
  static const std::vector<Resource> all = {
      {"list", ListWindowRes},           {"job", JobWindowRes},           {"step", StepDialogRes},
      {"task", TaskDialogRes},           {"printer", PrinterDialogRes},   {"memory", MemoryDialogRes},
      {"job name", JobNameDialogRes},    {"reload", ReloadPrinterRes},    {"about", AboutDialogRes},
      {"directory", SelectDirectoryRes}, {"instance", SelectInstanceRes}, {"instances", InstanceConfigRes},
      {"instance edit", InstanceEditRes}, {"status", StatusWindowRes},    {"rejects", RejectWindowRes},
      {"email queue", EmailQueueRes},    {"processes", ProcessListRes},   {"server", ServerConfigRes},
      {"locations", FileLocationsRes},   {"email", EmailConfigRes},       {"job card", JobCardRes},
      {"merge", MergeConfigRes},         {"currency", CurrencyRes},       {"characters", SpecialCharsRes},
      {"log", LogWindowRes},             {"process", SelectProcessRes},   {"viewer", FileViewerRes},
  };
  return all;
}

class AdminTest : public JmdTest {};

// Every window and dialog as made from its resource: each label fits the room its control
// leaves it and no two controls overlap.
TEST_F(AdminTest, EveryWindowsLabelsFitAndNoControlsOverlap) {
  task = Start();
  for (const Resource& r : AllResources()) {
    const Window w = kit::WinCreate(r.res(), task, [](Window, const kit::Event&) { return true; });
    ASSERT_NE(w, kit::kNoWindow) << r.name;
    EXPECT_EQ(kit::LayoutProblems(w), std::vector<std::string>{}) << r.name;
    kit::WinDestroy(w);
  }
}

// The windows whose texts are set when they open (the list windows' buttons per kind, the
// job window's, the process list's default button) fit them too.
TEST_F(AdminTest, TextsSetOnOpeningFit) {
  WriteInstanceIni("main.ini", "Main Server", "[Processes]\nQVSERVER=Job server\n");
  WriteJmd(Step("A", "S1") + "!x S1 * prog * *\n!p P1 L1 nul * 0 *\n!m L1 100 *\n");
  task = Start();
  const std::pair<int, EditorKind> lists[] = {{kCmdJmdJobs, EditorKind::kJobs},
                                              {kCmdJmdTasks, EditorKind::kTasks},
                                              {kCmdJmdPrinters, EditorKind::kPrinters},
                                              {kCmdJmdMemory, EditorKind::kManagedMemory}};
  for (const auto& [command, kind] : lists) {
    const Window w = OpenList(command, kind);
    EXPECT_EQ(kit::LayoutProblems(w), std::vector<std::string>{}) << kit::WinGetTitle(w);
    if (kind == EditorKind::kJobs) {
      const Window job = OpenJob(w, 0);
      EXPECT_EQ(kit::LayoutProblems(job), std::vector<std::string>{}) << kit::WinGetTitle(job);
    }
  }
  bool checked = false;
  h->OnModal(kResProcessList, [&](Window d) {
    EXPECT_EQ(kit::LayoutProblems(d), std::vector<std::string>{});
    checked = true;
  });
  h->Command(task, kCmdConfigure);
  EXPECT_TRUE(checked);
}

// F1 in any window shows that window's own section of the shipped help file.
TEST_F(AdminTest, HelpShowsEachWindowsOwnSection) {
  std::filesystem::create_directories(Path("help"));
  std::filesystem::copy_file(std::string(QV_SOURCE_DIR) + "/qvcntrl.html", Path("help/qvcntrl.html"));
  task = Start();
  h->QueueFileOpen(kit::FileChoice{Path("help") + "/", "qvcntrl.html"});
  const std::string html = Read(Path("help/qvcntrl.html"));
  std::set<std::string> topics;
  for (const Resource& r : AllResources()) {
    const Window w = kit::WinCreate(r.res(), task, [](Window, const kit::Event&) { return true; });
    h->ClearRecords();
    h->Help(w);
    ASSERT_EQ(h->helpShown().size(), 1u) << r.name;
    const std::string topic = h->helpShown()[0].second;
    EXPECT_NE(topic, "Contents") << r.name;
    EXPECT_NE(html.find("<a name=\"" + topic + "\">"), std::string::npos) << r.name << " " << topic;
    topics.insert(topic);
    kit::WinDestroy(w);
  }
  EXPECT_EQ(topics.size(), AllResources().size());  // no two windows share a section
  h->ClearRecords();
  h->Help(task);
  EXPECT_EQ(h->helpShown().at(0).second, "Contents");
}

// The unsaved-changes question: Escape cancels the exit, Return saves and exits.
TEST_F(AdminTest, UnsavedChangesQuestionKeys) {
  WriteJmd(Step("A", "S1") + Step("A", "S2"));
  task = Start();
  const Window job = OpenJob(OpenList(kCmdJmdJobs, EditorKind::kJobs), 0);
  h->Select(job, kListBox, 0);
  JmdMoveSteps(job, true);
  h->QueueKey(kit::Headless::BoxKey::kEscape);
  h->Command(task, kCmdExit);
  ASSERT_EQ(h->boxes().size(), 1u);
  EXPECT_EQ(h->boxes()[0].buttons, (std::vector<std::string>{"&Save", "&Discard", "Cancel"}));
  EXPECT_TRUE(kit::WinExists(task));
  EXPECT_TRUE(JmdIsDirty());
  EXPECT_EQ(StepsOf(Path("jmd.ini")), "A S1\nA S2\n");
  h->QueueKey(kit::Headless::BoxKey::kReturn);
  h->Command(task, kCmdExit);
  EXPECT_TRUE(kit::AppEnded());
  EXPECT_EQ(StepsOf(Path("jmd.ini")), "A S2\nA S1\n");
}

// An instance added to the install INI by hand, and a title changed in an instance INI,
// are seen while the console runs.
TEST_F(AdminTest, HandEditedIniFilesAreReadAgain) {
  task = Start();
  ASSERT_EQ(InstanceList().size(), 1u);
  WriteInstanceIni("third.ini", "Third Server", "");
  {
    std::ofstream install(Path("install.ini"), std::ios::app);
    install << "third=" << Path("third.ini") << "\n";
  }
  const auto list = InstanceList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].name, "third");
  EXPECT_EQ(list[1].title, "Third Server");
  // Edited in place within the same second: the size tells.
  std::string text = Read(Path("third.ini"));
  text.replace(text.find("Third Server"), 12, "Third Server Renamed");
  std::ofstream(Path("third.ini"), std::ios::trunc) << text;
  EXPECT_EQ(InstanceList()[1].title, "Third Server Renamed");
}

}  // namespace
