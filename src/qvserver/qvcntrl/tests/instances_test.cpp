// The instance list, the current instance and its menu state, Select Instance, and the
// directory mapping, on install and instance INIs written by each test.
#include "qvserver/qvcntrl/instances.h"

#include <gtest/gtest.h>

#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/tests/console_fixture.h"

namespace {

using kit::Window;

class InstancesTest : public ConsoleTest {
 protected:
  // install.ini with these [Configuration] lines and more sections.
  void WriteInstall(const std::string& configuration, const std::string& more = "") {
    Write("install.ini", "[Configuration]\n" + configuration + more);
    ProfileUnload(Path("install.ini").c_str());
  }
};

TEST_F(InstancesTest, MappingTakesTheLongestPrefix) {
  struct {
    const char* section;  // [Directories-main] and [Special-main] lines
    const char* path;
    const char* want;
  } const cases[] = {
      {"C:\\SERVER=\\\\host\\share\n", "c:\\server\\data\\x.dat", "\\\\host\\share/data\\x.dat"},
      {"C:\\SERVER=\\\\host\\share\nC:\\SERVER\\DATA=D:\\LOCAL\n", "c:\\server\\data\\x.dat", "D:\\LOCAL/x.dat"},
      // Among prefixes of equal length the first entry wins.
      {"C:\\A=/first\nc:\\a=/second\n", "C:\\A\\f", "/first/f"},
      {"C:\\SERVER=/srv/\n", "D:\\other\\x", "D:\\other\\x"},
      // A replacement ending in a quote is taken verbatim and the result is quoted.
      {"C:\\P=/mnt/p\"\n", "C:\\P\\a b", "/mnt/p\\a b\""},
      // A key with an empty value maps to itself, never to the root.
      {"/opt/x=\n", "/opt/x/y", "/opt/x/y"},
      {"C:\\SERVER=/srv\n[Special-main]\nCaseMap=lower\n", "C:\\SERVER\\DATA\\X.DAT", "/srv/data\\x.dat"},
      {"C:\\SERVER=/srv\n[Special-main]\nCaseMap=Upper\n", "c:\\server\\data\\x.dat", "/srv/DATA\\X.DAT"},
      {"C:\\SERVER=/srv\n[Special-main]\nCaseMap=no\n", "C:\\SERVER\\Data", "/srv/Data"},
  };
  for (const auto& c : cases) {
    WriteInstall("main=" + Path("main.ini") + "\n", std::string("[Directories-main]\n") + c.section);
    ASSERT_TRUE(InstanceMapLoad("main"));
    std::string path = c.path;
    InstanceMapPath(path);
    EXPECT_EQ(path, c.want) << c.section;
  }
}

TEST_F(InstancesTest, StartUpTakesTheFirstInstance) {
  WriteInstanceIni("b.ini", "Second", "");
  WriteInstall("main=" + Path("main.ini") + "\nsecond=" + Path("b.ini") + "\nbroken=x\n");
  const Window task = Start();
  EXPECT_EQ(kit::WinGetTitle(task), "Orvex Orbanel Voradi Rozazi - Orbanel Control-Main Server");
  ASSERT_NE(CurrentInstance(), nullptr);
  EXPECT_EQ(CurrentInstance()->name, "main");
  EXPECT_TRUE(kit::MenuEnabled(task, kCmdSelectInstance));
  EXPECT_TRUE(BoxTexts().empty());

  const auto list = InstanceList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].title, "Second");
  EXPECT_EQ(list[2].title, " ");  // an INI path of one character is missing

  // The dialog lists the titles with the current one selected; a double-click switches.
  h->OnModal(kResSelectInstance, [&](Window d) {
    EXPECT_EQ(kit::ListLines(d, kSelInstList), (std::vector<std::string>{"Main Server", "Second", " "}));
    EXPECT_EQ(kit::ListFirstSelected(d, kSelInstList), 0);
    h->Select(d, kSelInstList, 1, true);
  });
  h->Command(task, kCmdSelectInstance);
  EXPECT_EQ(CurrentInstance()->name, "second");
  EXPECT_EQ(kit::WinGetTitle(task), "Orvex Orbanel Voradi Rozazi - Orbanel Control-Second");

  // The instance without an INI path stays current, with a warning.
  h->OnModal(kResSelectInstance, [&](Window d) {
    h->Select(d, kSelInstList, 2);
    h->Click(d, kIdOk);
  });
  h->Command(task, kCmdSelectInstance);
  EXPECT_EQ(CurrentInstance()->name, "broken");
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"The instance broken has no INI file in the install INI named by " +
                                                  PathShortened(ini) + "."}));
}

TEST_F(InstancesTest, NoInstanceList) {
  struct {
    const char* install;  // install.ini's text
  } const cases[] = {{""}, {"[Configuration]\n"}, {"[Other]\na=b\n"}, {"\x01\x02\xff[Configuration\n"}};
  for (const auto& c : cases) {
    Write("install.ini", c.install);
    ProfileUnload(Path("install.ini").c_str());
    h->ClearRecords();
    const Window task = Start();
    EXPECT_EQ(CurrentInstance(), nullptr);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"No server instances are listed: the console INI " + PathShortened(ini) +
                                                    " names no install INI with a [Configuration] section. The console "
                                                    "runs without an instance."}));
    h->ClearRecords();
    h->OnModal(kResSelectInstance, [](Window) { ADD_FAILURE() << "the dialog closes at once"; });
    kit::DialogRun(SelectInstanceRes(), task, SelectInstanceEvent);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"No server instances are listed (console INI " + PathShortened(ini) + ")."}));
    kit::WinDestroy(task);
    kit::KitReset();
    h = &kit::InstallHeadless();
  }
}

// The shipped console INI names "install.ini" and that names "qvserver.ini", both relative:
// each is found beside the file that names it, wherever the console is started (a home
// directory), and two instances of the shipped title are told apart by their names. An
// install INI that is not there is named, with the reason.
TEST_F(InstancesTest, RelativeNamesAreFoundBesideTheirIniFromAnyDirectory) {
  WriteInstanceIni("main.ini", "Orbanel Server", "");
  WriteInstanceIni("billing.ini", "Orbanel Server", "");
  WriteInstall("main=main.ini\nbilling=billing.ini\n");
  const std::filesystem::path home = Path("home");
  std::filesystem::create_directories(home);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(home);
  struct Case {
    const char* install;  // [Vorlane] Install of the console INI
    std::vector<std::string> labels;
    std::string box;
  } const cases[] = {
      {"install.ini", {"Orbanel Server (main)", "Orbanel Server (billing)"}, ""},
      {"missing.ini", {}, "No server instances are listed: the install INI missing.ini, named by [Vorlane] Install of "
                          "the console INI @, cannot be read (No such file or directory). The console runs without an "
                          "instance."},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    ProfileFreeCache();
    ini = Write("qvcntrl.ini", std::string("[Vorlane]\nInstall=") + c.install + "\n[Messages]\n" + ConsoleMessages());
    ProfileSetFile(ini);
    h->ClearRecords();
    const Window task = Start();
    std::vector<std::string> labels;
    for (const InstanceEntry& e : InstanceList()) labels.push_back(e.label);
    EXPECT_EQ(labels, c.labels);
    std::string box = c.box;
    if (const auto at = box.find('@'); at != std::string::npos) box.replace(at, 1, PathShortened(ini));
    EXPECT_EQ(BoxTexts(), box.empty() ? std::vector<std::string>{} : std::vector<std::string>{box});
    if (!c.labels.empty()) {
      ASSERT_NE(CurrentInstance(), nullptr);
      EXPECT_EQ(kit::WinGetTitle(task), "Orvex Orbanel Voradi Rozazi - Orbanel Control-Orbanel Server (main)");
      EXPECT_TRUE(kit::MenuEnabled(task, kCmdSave));  // its JMDFileName was read from main.ini
      h->OnModal(kResSelectInstance, [&](Window d) {
        EXPECT_EQ(kit::ListLines(d, kSelInstList), c.labels);
        h->Select(d, kSelInstList, 1, true);
      });
      h->Command(task, kCmdSelectInstance);
      EXPECT_EQ(CurrentInstance()->name, "billing");
    } else {
      EXPECT_EQ(CurrentInstance(), nullptr);
    }
    kit::WinDestroy(task);
    kit::KitReset();
    h = &kit::InstallHeadless();
  }
  std::filesystem::current_path(before);
}

TEST_F(InstancesTest, MenuStatePerInstance) {
  const std::vector<int> items = {kCmdSave,        kCmdJmdMenu,     kCmdServerLog,  kCmdServerRejects, kCmdReloadPrinter,
                                  kCmdPauseServer, kCmdStartServer, kCmdStartEmail, kCmdEmailLog};
  struct {
    const char* what;
    const char* vorlane;  // lines put first in [Vorlane], [Paths] and [Options]: the reader
    const char* paths;    // takes a key's first line
    const char* options;
    std::vector<bool> enabled;  // per item above
  } const cases[] = {
      {"every setting", "", "", "", {1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"log on stdout, no JMD", "LogFile=STDOUT\n", "", "JMDFileName=\n", {0, 0, 0, 1, 1, 1, 0, 1, 1}},
      {"no data path", "", "DataPath=\n", "", {1, 1, 1, 1, 0, 0, 0, 1, 1}},
      {"no error path", "", "ErrorPath=\n", "", {1, 1, 1, 0, 1, 1, 0, 1, 1}},
      {"other node, remote access off", "Node=elsewhere\n", "", "", {1, 1, 1, 1, 1, 1, 0, 1, 1}},
      {"other node, remote access on, no paths", "Node=elsewhere\nRemoteAccess=YES\n", "DataPath=\nExePath=\n",
       "JMDFileName=\n", {0, 0, 1, 1, 0, 0, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    Write("main.ini", std::string("[Vorlane]\n") + c.vorlane + "WindowTitle=Main Server\nLogFile=" + Path("log.txt") +
                          "\n[Paths]\n" + c.paths + "DataPath=" + Path("data") + "\nBackupPath=" + Path("backup") +
                          "\nErrorPath=" + Path("error") + "\nExePath=" + Path("bin") + "\n[Options]\n" + c.options +
                          "JMDFileName=" + Path("jmd.ini") + "\n[QVEMIO]\nIniFileName=q.ini\n");
    ProfileUnload(Path("main.ini").c_str());
    WriteIni("QVEMIO=1");
    h->ClearRecords();
    const Window task = Start();
    for (std::size_t i = 0; i < items.size(); ++i)
      EXPECT_EQ(kit::MenuEnabled(task, items[i]), c.enabled[i]) << c.what << ": item " << items[i];
    EXPECT_FALSE(kit::MenuEnabled(task, kCmdSelectInstance)) << c.what;
    kit::WinDestroy(task);
    kit::KitReset();
    h = &kit::InstallHeadless();
  }
}

TEST_F(InstancesTest, NoAgentSectionDisablesTheAgentItems) {
  Write("main.ini", "[Vorlane]\nWindowTitle=Plain\n");
  ProfileUnload(Path("main.ini").c_str());
  WriteIni("QVEMIO=1");
  const Window task = Start();
  for (int id : {kCmdStartEmail, kCmdStopEmail, kCmdEmailQueue, kCmdEmailRejects, kCmdEmailLog})
    EXPECT_FALSE(kit::MenuEnabled(task, id)) << id;
}

}  // namespace
