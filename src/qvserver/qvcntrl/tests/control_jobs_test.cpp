// Control files, kicks, the launcher and the server's state, on the headless console.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qvserver/qvcntrl/control_commands.h"
#include "qvserver/qvcntrl/editor_messages.h"
#include "qvserver/qvcntrl/jmd_resources.h"
#include "qvserver/qvcntrl/tests/control_test_support.h"

namespace {

using kit::Window;

const std::vector<std::string> kTemplate = {"^job qvcntrl",   "^field Command", "!CommandString", "^field FormFile",
                                            "!MDFFileName",   "^field Printer", "!LogicalPrinter", "^field Requestor",
                                            "!RequestorID",   "!Other"};

TEST(ControlJobText, LinesOfEachCommand) {
  std::tm now{};
  now.tm_year = 126, now.tm_mon = 11, now.tm_mday = 17, now.tm_hour = 9, now.tm_min = 5, now.tm_sec = 7;
  const ReloadRequest some{{"P1", "P2"}, "INVOICE.mdf"}, all{{"P1", "*"}, "*"};
  const std::string common = "^job qvcntrl\n^field Command\n";
  struct {
    const char* command;
    const ReloadRequest* reload;
    std::string want;
  } const cases[] = {
      {kCmdWordPause, nullptr, common + "Pause Server\n^field FormFile\n^field Printer\n^field Requestor\nQVCNTRL\n!Other\n"},
      {kCmdWordJobTableReload, nullptr,
       common + "Job Table Reload\n^field FormFile\n^field Printer\n^field Requestor\nQVCNTRL\n!Other\n"},
      {kCmdWordPrinterReload, &some,
       common + "Printer Reload\n^field FormFile\nINVOICE.mdf\n^field Printer\nP1\nP2\n^field Requestor\nQVCNTRL\n!Other\n"},
      {kCmdWordPrinterReload, &all, common + "Printer Reload\n^field FormFile\n*\n^field Printer\n*\n^field Requestor\nQVCNTRL\n!Other\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ControlJobText(kTemplate, c.command, c.reload, now), c.want) << c.command;
  EXPECT_EQ(ControlJobText({"!SystemDate", "!SystemTime", "!systemdate"}, kCmdWordPause, nullptr, now),
            "261217\n09:05:07\n!systemdate\n");
}

TEST_F(ControlTest, ServerStatusFromTheFirstLineOfItsStatusFile) {
  Start();
  auto listener = Listen();
  struct {
    const char* status;  // nullptr: no status file
    ServerStatus want;
  } const cases[] = {{nullptr, ServerStatus::kStopped},
                     {"10:00 [315]Server paused now", ServerStatus::kPaused},
                     {"10:00 [310]Job server ended", ServerStatus::kStopped},
                     {"10:00 [311]Job server started", ServerStatus::kRunning}};
  for (const auto& c : cases) {
    std::filesystem::remove(Path("server.sts"));
    if (c.status) Status(c.status);
    EXPECT_EQ(GetServerStatus(), c.want) << (c.status ? c.status : "none");
  }
  // The paused text on a later line does not count.
  Write("server.sts", "running\nServer paused now\n");
  EXPECT_EQ(GetServerStatus(), ServerStatus::kRunning);
  // Asking whether the server is there is no kick.
  EXPECT_FALSE(Kicked(listener));
}

// A server killed leaves its status file and its socket file: nobody listens there, so it
// is stopped. Pause chosen from a menu opened before the kill says so at once, writes
// nothing and greys; a second later Pause, Resume and Shut Down are all greyed, whatever
// the status file says; Start goes ahead.
TEST_F(ControlTest, ServerThatWasKilledCountsAsStopped) {
  const Window task = Start();
  auto live = Listen();
  EXPECT_EQ(GetServerStatus(), ServerStatus::kStopped);  // no status file yet
  Status("10:00 [311]Job server started");
  EXPECT_EQ(GetServerStatus(), ServerStatus::kRunning);
  Tick();
  ASSERT_TRUE(kit::MenuEnabled(task, kCmdPauseServer));
  // Killed: its listening socket closes, its socket file stays.
  const std::string socket = port::MapPath("\\\\.\\pipe\\Vorlane\\main.ctr");
  { auto gone = std::move(live); }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  ::close(fd);
  ASSERT_TRUE(std::filesystem::exists(socket));
  h->ClearRecords();
  h->Command(task, kCmdPauseServer);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The server is not running."});
  EXPECT_TRUE(ControlFiles().empty());
  EXPECT_FALSE(kit::MenuEnabled(task, kCmdPauseServer));
  for (const char* status : {"10:00 [311]Job server started", "10:00 [315]Server paused now"}) {
    Status(status);
    EXPECT_EQ(GetServerStatus(), ServerStatus::kStopped) << status;
    Tick();
    for (int id : {kCmdPauseServer, kCmdResumeServer, kCmdShutDownServer})
      EXPECT_FALSE(kit::MenuEnabled(task, id)) << status << ": item " << id;
    h->ClearRecords();
    h->Command(task, kCmdStartServer);
    for (const std::string& box : BoxTexts()) EXPECT_NE(box, "The server is already running.") << status;
  }
}

// The Control menu offers what the server's state allows, a second after it changed: the
// state is read as the commands read it, without a message.
TEST_F(ControlTest, ControlMenuFollowsTheServersState) {
  const Window task = Start();
  auto listener = Listen();
  struct {
    const char* what;
    const char* status;  // nullptr: no status file
    std::string statusKey;  // the instance INI's StatusFile line
    bool pause, resume, shutDown;
  } const cases[] = {
      {"not started", nullptr, "StatusFile=" + Path("server.sts"), false, false, false},
      {"running", "10:00 [311]Job server started", "StatusFile=" + Path("server.sts"), true, false, true},
      {"paused", "10:00 [315]Server paused now", "StatusFile=" + Path("server.sts"), false, true, true},
      {"ended", "10:00 [310]Job server ended", "StatusFile=" + Path("server.sts"), false, false, false},
      // The console cannot tell: the command says why when chosen.
      {"no StatusFile", "10:00 [311]Job server started", "StatusFile=", true, true, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    WriteInstanceIni("main.ini", "Main Server", "[Messages]\nMsg310=10 Job server ended\nMsg315=10 Server paused now\n",
                     c.statusKey + "\n");
    std::filesystem::remove(Path("server.sts"));
    if (c.status) Status(c.status);
    h->ClearRecords();
    Tick();
    EXPECT_EQ(kit::MenuEnabled(task, kCmdPauseServer), c.pause) << i << " " << c.what;
    EXPECT_EQ(kit::MenuEnabled(task, kCmdResumeServer), c.resume) << i << " " << c.what;
    EXPECT_EQ(kit::MenuEnabled(task, kCmdShutDownServer), c.shutDown) << i << " " << c.what;
    EXPECT_TRUE(BoxTexts().empty()) << i << " " << c.what << ": " << BoxTexts()[0];
    EXPECT_FALSE(Kicked(listener)) << i << " " << c.what;
  }
  // Without a DataPath there is nothing to steer.
  std::string text = Read(Path("main.ini"));
  text.replace(text.find("DataPath=" + Path("data")), 9 + Path("data").size(), "DataPath=");
  Write("main.ini", text);
  ProfileUnload(Path("main.ini").c_str());
  Status("10:00 [311]Job server started");
  Tick();
  for (int id : {kCmdPauseServer, kCmdResumeServer, kCmdShutDownServer}) EXPECT_FALSE(kit::MenuEnabled(task, id)) << id;
}

// Each command checks the server's state again when chosen: the menu may have been opened
// before the state changed. After the command the item shows the state it found.
TEST_F(ControlTest, CommandsByServerState) {
  const Window task = Start();
  auto listener = Listen();
  struct {
    int command;
    const char* before;  // the status when the menu was opened (nullptr: no status file)
    const char* status;  // the status when the item is chosen
    const char* box;
    const char* word;    // the command word written, "" for no file
    bool offered;        // the item enabled after the command
  } const cases[] = {
      {kCmdPauseServer, "running", nullptr, "The server is not running.", "", false},
      {kCmdPauseServer, "running", "Server paused now", "The server is already paused.", "", false},
      {kCmdPauseServer, "running", "running", "The pause of the server has been requested.", "Pause Server", true},
      {kCmdResumeServer, "Server paused now", "running", "The server is not paused.", "", false},
      {kCmdResumeServer, "Server paused now", "Server paused now", "The resumption of the server has been requested.",
       "Resume Server", true},
      {kCmdReloadJmd, nullptr, nullptr, "The server is not running.", "", true},
      {kCmdReloadJmd, "Server paused now", "Server paused now",
       "The reload of the job management database has been requested.", "Job Table Reload", true},
      {kCmdShutDownServer, "running", nullptr, "The server is not running.", "", false},
      {kCmdStartServer, "running", "running", "The server is already running.", "", true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    std::filesystem::remove_all(Path("data"));
    std::filesystem::create_directories(Path("data"));
    std::filesystem::remove(Path("server.sts"));
    if (c.before) Status(c.before);
    Tick();
    ASSERT_TRUE(kit::MenuEnabled(task, c.command)) << i;
    std::filesystem::remove(Path("server.sts"));
    if (c.status) Status(c.status);
    h->ClearRecords();
    h->Command(task, c.command);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box}) << i;
    EXPECT_EQ(kit::MenuEnabled(task, c.command), c.offered) << i;
    const bool writes = *c.word != '\0';
    EXPECT_EQ(ControlFiles(), writes ? std::vector<std::string>{"qvctrl00.msg"} : std::vector<std::string>{}) << i;
    EXPECT_EQ(Kicked(listener), writes) << i;
    if (!writes) continue;
    // The shipped template: the form and printer fields stay empty but for a printer reload.
    const std::string file = Read(Path("data/qvctrl00.msg"));
    EXPECT_TRUE(file.starts_with("^job qvcntrl\n^field Command\n" + std::string(c.word) + "\n^field FormFile\n^field Printer\n^field Date\n"))
        << i << ": " << file;
  }
}

TEST_F(ControlTest, ControlFileNumbers) {
  Start();
  const std::vector<std::string> templ = {"^job qvcntrl", "^field Command", "!CommandString"};
  for (int n = 0; n < 4; ++n) Write("data/qvctrl0" + std::to_string(n) + ".msg", "x");
  EXPECT_EQ(WriteControlJob(kCmdWordPause, Path("data"), templ, nullptr), Path("data/qvctrl04.msg"));
  EXPECT_EQ(Read(Path("data/qvctrl04.msg")), "^job qvcntrl\n^field Command\nPause Server\n");
  // Made as any file of the console is, not for its owner alone.
  const mode_t mask = ::umask(022);
  EXPECT_EQ(WriteControlJob(kCmdWordPause, Path("data"), templ, nullptr), Path("data/qvctrl05.msg"));
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(Path("data/qvctrl05.msg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  for (int n = 0; n < 100; ++n) Write("data/qvctrl" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".msg", "x");
  h->ClearRecords();
  EXPECT_EQ(WriteControlJob(kCmdWordPause, Path("data"), templ, nullptr), "");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"There is no free control file name (qvctrl00.msg to qvctrl99.msg all exist)."});
  EXPECT_EQ(ControlFiles().size(), 100u);  // no temporary file left behind
}

TEST_F(ControlTest, ShutdownPendingWritesNothingAndDoesNotKick) {
  const Window task = Start();
  auto listener = Listen();
  Status("running");
  Tick();
  Write("data/stopserv.msg", "old");
  h->Command(task, kCmdShutDownServer);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"A shutdown of the server is already pending."});
  EXPECT_EQ(Read(Path("data/stopserv.msg")), "old");
  EXPECT_EQ(ControlFiles(), std::vector<std::string>{"stopserv.msg"});
  EXPECT_FALSE(Kicked(listener));
}

// The instance's own template is for shutdown only.
TEST_F(ControlTest, InstanceTemplateForShutdownOnly) {
  WriteInstanceIni("main.ini", "Main Server", "[QVCNTRLJOB]\nA=^job qvcntrl\nB=!CommandString\nC=own\n",
                   "StatusFile=" + Path("server.sts") + "\n");
  const Window task = Start();
  auto listener = Listen();
  Status("running");
  Tick();
  h->Command(task, kCmdShutDownServer);
  EXPECT_EQ(Read(Path("data/stopserv.msg")), "^job qvcntrl\nShut Down Server\nown\n");
  EXPECT_TRUE(Kicked(listener));
  h->Command(task, kCmdPauseServer);
  EXPECT_EQ(Read(Path("data/qvctrl00.msg")).find("own"), std::string::npos);
  EXPECT_TRUE(Read(Path("data/qvctrl00.msg")).starts_with("^job qvcntrl\n^field Command\nPause Server\n"));
}

// No section anywhere: message 146 and nothing written.
TEST_F(ControlTest, NoTemplate) {
  WriteIni("");
  const Window task = Start();
  auto listener = Listen();
  Status("running");
  Tick();
  h->Command(task, kCmdPauseServer);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "There is no section [QVCNTRLJOB] in qvcntrl.ini: no control file can be written.");
  EXPECT_TRUE(ControlFiles().empty());
}

// A kick nobody takes: message 299 naming the socket as it is on this machine, after a
// wait in which the windows went on being served.
TEST_F(ControlTest, KickNobodyTakes) {
  Start();
  h->ClearRecords();
  EXPECT_FALSE(SendKick("main", false));
  EXPECT_GT(h->pumps(), 5);  // the fixture's wait is 300 ms
  ASSERT_EQ(BoxTexts().size(), 1u);
  const std::string socket = port::MapPath("\\\\.\\pipe\\Vorlane\\main.ctr");
  EXPECT_EQ(BoxTexts()[0], "Nobody answered on " + PathShortened(socket) + " in time.");
  EXPECT_EQ(BoxTexts()[0].find("pipe"), std::string::npos);
}

// A wake socket the console's user may not reach (its directory keeps others out) is
// named with the reason, by a user whom permissions bind (nobody, when the test runs as
// root): the console does not take it for a server that never answered.
TEST_F(ControlTest, AKickThatCannotReachTheSocketSaysWhy) {
  const std::string run = Path("locked/run");
  WriteInstanceIni("main.ini", "Main Server", "[Messages]\nMsg310=10 Job server ended\n",
                   "StatusFile=" + Path("server.sts") + "\nRuntimeDirectory=" + run + "\n");
  std::filesystem::create_directories(run + "/Vorlane");
  int error = 0;
  auto listener = port::LocalListener::Listen(run + "/Vorlane/main.ctr", error);
  ASSERT_TRUE(listener) << error;
  std::filesystem::permissions(Path("locked"), std::filesystem::perms::owner_all);
  const std::filesystem::path top = std::filesystem::path(Path("main.ini")).parent_path();
  std::filesystem::permissions(top, std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
                               std::filesystem::perm_options::add);
  for (const char* f : {"main.ini", "install.ini", "qvcntrl.ini"})
    std::filesystem::permissions(Path(f), std::filesystem::perms::others_read, std::filesystem::perm_options::add);
  Start();
  h->ClearRecords();
  const std::string got = AsOrdinaryUser([&] {
    const bool kicked = SendKick("main", false);
    return !kicked && BoxTexts().size() == 1 ? BoxTexts()[0] : std::string("kicked or no box");
  });
  EXPECT_EQ(got, "The server's wake socket " + PathShortened(run + "/Vorlane/main.ctr") +
                     " cannot be reached: Permission denied.");
  EXPECT_FALSE(Kicked(*listener));
  std::filesystem::permissions(Path("locked"), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
}

TEST_F(ControlTest, LargeTemplateWritesWhole) {
  Start();
  std::string section = "\n[QVCNTRLJOB]\n";
  std::string want;
  for (int k = 0; k < 1000; ++k) {
    const std::string value = std::string(1, static_cast<char>('a' + k % 26)) + std::string(1022, static_cast<char>('0' + k % 10));
    section += "Key" + std::to_string(k) + "=" + value + "\n";
    want += value + "\n";
  }
  WriteIni(section);
  const std::vector<std::string> templ = ControlTemplate(ini);
  ASSERT_EQ(templ.size(), 1000u);
  const std::string file = WriteControlJob(kCmdWordPause, Path("data"), templ, nullptr);
  EXPECT_EQ(Read(file), want);
}

TEST_F(ControlTest, LauncherReceivesTheNameAndItsNul) {
  WriteConsoleIni("UseLauncher=Yes\nQVEMIO=1");
  const Window task = Start();
  auto launcher = Listen("QvOrbanel");
  std::string got;
  std::thread reader([&] {
    int error = 0;
    for (int i = 0; i < 2; ++i) {
      auto c = launcher.Accept(5000, error);
      if (!c) return;
      char buffer[64];
      for (long n; (n = c->Read(buffer, sizeof buffer, 2000, error)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    }
  });
  h->Command(task, kCmdStartServer);
  Write("qvemio.ini", "[Vorlane]\nStatusFile=" + Path("qvemio.sts") + "\n");
  h->Command(task, kCmdStartEmail);
  reader.join();
  EXPECT_EQ(got, std::string("main\0main\\QvEmio\0", 17));
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
}

TEST_F(ControlTest, LauncherMissing) {
  WriteConsoleIni("UseLauncher=yes");
  const Window task = Start();
  h->Command(task, kCmdStartServer);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_TRUE(BoxTexts()[0].starts_with("The launcher ")) << BoxTexts()[0];
}

TEST_F(ControlTest, EmailAgentStop) {
  WriteConsoleIni("QVEMIO=1");
  const Window task = Start();
  Write("qvemio.ini", "[Vorlane]\nStatusFile=" + Path("qvemio.sts") + "\n[Paths]\nDataPath=" + Path("emdata") + "\n");
  std::filesystem::create_directories(Path("emdata"));
  h->Command(task, kCmdStopEmail);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The e-mail agent is not running."});
  Write("qvemio.sts", "running\n");
  auto listener = Listen("main.em/QvEmio.ctr");
  h->ClearRecords();
  h->Command(task, kCmdStopEmail);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The shutdown of the e-mail agent has been requested."});
  EXPECT_TRUE(std::filesystem::exists(Path("emdata/stopread.msg")));
  EXPECT_TRUE(Kicked(listener));
  h->ClearRecords();
  h->Command(task, kCmdStartEmail);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The e-mail agent is already running."});
}

// Two consoles writing at once never lose or overwrite a command.
TEST_F(ControlTest, TwoWritersLoseNothing) {
  Start();
  const std::vector<std::string> templ = {"^job qvcntrl", "^field Command", "!CommandString"};
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    const pid_t pid = fork();
    if (pid == 0) {
      int written = 0;
      for (int i = 0; i < 50; ++i)
        if (!WriteControlJob("Writer " + std::to_string(p) + " " + std::to_string(i), Path("data"), templ, nullptr).empty()) ++written;
      _exit(written == 50 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> commands;
  for (const std::string& name : ControlFiles()) commands.insert(Read(Path("data/" + name)));
  EXPECT_EQ(commands.size(), 100u);
  EXPECT_EQ(ControlFiles().size(), 100u);
}

}  // namespace

namespace {

// The built INI holds a text for every message of the editor and the server commands.
TEST(ShippedIni, EditorAndControlMessagesHaveTheirTexts) {
  ProfileFreeCache();
  LogClose();
  ProfileSetFile(QV_BIN_DIR "/qvcntrl.ini");
  ConsoleSetMessageNumbers(false);
  for (int n : {kMsgInstanceIniMissing, kMsgChdirFailed, kMsgNoTemplate, kMsgTempNotCreated, kMsgControlNotCreated,
                kMsgReloadPrinterSent, kMsgPrinterDbNotOpened, kMsgNoPrinters, kMsgPrinterRowUnread, kMsgReloadJobsSent,
                kMsgShutdownPending, kMsgShutdownSent, kMsgPauseSent, kMsgNoFreeControlFile, kMsgResumeSent, kMsgKeyMissing,
                kMsgDirKeyUnusable, kMsgServerStartFailed, kMsgEmailStartFailed, kMsgEmailStopSent, kMsgServerNotRunning,
                kMsgServerRunning, kMsgEmailRunning, kMsgEmailNotRunning, kMsgServerNotPaused, kMsgServerPaused,
                kMsgNoFormName, kMsgLauncherNotOpened, kMsgPipeWaitFailed, kMsgWakeNotOpened, kMsgDataDirMissing,
                kMsgMmIdEmpty, kMsgMmIdExists, kMsgPrinterEmpty, kMsgPrinterExists, kMsgTaskEmpty, kMsgTaskExists,
                kMsgJobNameEmpty, kMsgJobNameExists, kMsgButtonDelete, kMsgJmdNotLoaded, kMsgJobTableNotOpened,
                kMsgJobRowsNotStored, kMsgClipboardNotOpened, kMsgJmdNotSaved, kMsgDeleteRows, kMsgLineNotReplaced,
                kMsgJobTitleNew, kMsgJobTitleEdit, kMsgJobNameBlank, kMsgReservedDevice}) {
    const std::string text = ConsoleMsgText(n);
    EXPECT_EQ(text.find("not in .ini file"), std::string::npos) << n;
  }
  for (int n = kMsgListTitleFirst; n <= kMsgPrinterTitleNew; ++n)
    EXPECT_EQ(ConsoleMsgText(n).find("not in .ini file"), std::string::npos) << n;
  LogClose();
  ProfileFreeCache();
}

}  // namespace

namespace {

TEST_F(ControlTest, ReloadPrinterDialog) {
  Write("jmd.ini", "# Vorlane Job Management Database (JMD) file\n!p P2 * LPT1 * 50 *\n!p P1 * LPT1 * 50 *\n!p P3 * LPT1 * 50 *\n");
  const Window task = Start();
  auto listener = Listen();
  Status("running");
  int beeps = 0;
  std::vector<std::string> boxes;
  h->OnModal(kResReloadPrinter, [&](Window d) {
    EXPECT_EQ(kit::WinGetTitle(d), "Reload Printer for Main Server");
    EXPECT_EQ(kit::ListLines(d, kReloadList), (std::vector<std::string>{"P1       ", "P2       ", "P3       "}));
    EXPECT_EQ(kit::ListSelection(d, kReloadList), std::vector<int>{0});
    // Nothing chosen: a beep, and the list has the focus again.
    h->SelectMany(d, kReloadList, {});
    h->Click(d, kIdOk);
    beeps = h->beeps();
    EXPECT_TRUE(kit::WinExists(d));
    EXPECT_EQ(kit::CtlFocused(d), kReloadList);
    // No form name: message 256, the field focused.
    h->SelectMany(d, kReloadList, {0, 2});
    h->Type(d, kReloadForm, " inv.mdf");
    h->Click(d, kIdOk);
    EXPECT_TRUE(kit::WinExists(d));
    EXPECT_EQ(kit::CtlFocused(d), kReloadForm);
    boxes = BoxTexts();
    h->Type(d, kReloadForm, "inv.mdf");
    h->Click(d, kIdOk);
  });
  h->Command(task, kCmdReloadPrinter);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(boxes, std::vector<std::string>{"Please enter a form file name, or check All forms."});
  const std::string file = Read(Path("data/qvctrl00.msg"));
  EXPECT_NE(file.find("Printer Reload\n^field FormFile\ninv.mdf\n^field Printer\nP1\nP3\n^field Date\n"), std::string::npos) << file;
  EXPECT_TRUE(Kicked(listener));
  // All printers and all forms.
  h->OnModal(kResReloadPrinter, [&](Window d) {
    h->Click(d, kReloadAllPrinters);
    EXPECT_FALSE(kit::CtlEnabled(d, kReloadList));
    h->Click(d, kReloadAllForms);
    EXPECT_FALSE(kit::CtlEnabled(d, kReloadForm));
    h->Click(d, kIdOk);
  });
  h->Command(task, kCmdReloadPrinter);
  EXPECT_NE(Read(Path("data/qvctrl01.msg")).find("^field FormFile\n*\n^field Printer\n*\n"), std::string::npos);
  // Cancel writes nothing.
  h->OnModal(kResReloadPrinter, [&](Window d) { h->Click(d, kIdCancel); });
  h->Command(task, kCmdReloadPrinter);
  EXPECT_EQ(ControlFiles(), (std::vector<std::string>{"qvctrl00.msg", "qvctrl01.msg"}));
}

}  // namespace

namespace {

// Without the launcher a stopped server is started here, in its program directory.
TEST_F(ControlTest, LocalStartInTheProgramDirectory) {
  const Window task = Start();
  h->Command(task, kCmdStartServer);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_TRUE(BoxTexts()[0].starts_with("The directory of [Paths] ExePath in ")) << BoxTexts()[0];
  Write("bin/qvserver", "#!/bin/sh\npwd > \"$0.started\"\necho \"$@\" >> \"$0.started\"\n");
  std::filesystem::permissions(Path("bin/qvserver"), std::filesystem::perms::owner_all);
  h->ClearRecords();
  h->Command(task, kCmdStartServer);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
  for (int i = 0; i < 100 && Read(Path("bin/qvserver.started")).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Read(Path("bin/qvserver.started")), Path("bin") + "\n-aii" + Path("main.ini") + "\n");
  EXPECT_EQ(std::filesystem::current_path(), dir_);
}

}  // namespace

namespace {

// With [Paths] ExePath empty (the shipped INI of a server that runs as its service), Start
// is not greyed without a word: it says why it cannot start the server from here.
TEST_F(ControlTest, StartWithoutAnExePathSaysWhy) {
  const std::string ini = Path("main.ini");
  std::string text = Read(ini);
  text.replace(text.find("ExePath=" + Path("bin")), 8 + Path("bin").size(), "ExePath=");
  Write("main.ini", text);
  ProfileUnload(ini.c_str());
  const Window task = Start();
  EXPECT_TRUE(kit::MenuEnabled(task, kCmdStartServer));
  h->ClearRecords();
  h->Command(task, kCmdStartServer);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_TRUE(BoxTexts()[0].starts_with("The directory of [Paths] ExePath in ")) << BoxTexts()[0];
  EXPECT_NE(BoxTexts()[0].find("is empty or no directory, so the program cannot be started from here; an installed "
                               "server runs as its service (systemctl start VorlaneOrbanel)."),
            std::string::npos)
      << BoxTexts()[0];
}

}  // namespace
