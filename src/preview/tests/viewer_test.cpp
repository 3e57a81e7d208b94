// The view manager on the headless kit: files from the built agent stored and opened
// through a recording xdg-open, the prompt's choices, the order of files that wait, what
// is shown at start-up, refusals, the purge, the settings and the error texts.
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <fstream>
#include <thread>

#include "port/registry.h"
#include "preview/tests/receiver_peer.h"
#include "preview/tests/viewer_fixture.h"
#include "preview/transfer.h"
#include "preview/viewer_strings.h"

namespace preview {
namespace {

namespace fs = std::filesystem;
using testing::kTestKey;

// Drives the view manager end to end and its helpers on their own. In the fixture tests settings
// and files are put in place first, Start() then brings up window and manager, and SendFile runs
// the agent against the listening port. The receiving and display threads work beside the test, so
// results are awaited with PumpUntil, which keeps window events moving, and are read from the
// opener's record, the log, the message boxes and the controls. Where something must not happen, a
// short sleep gives it time to show. The last two tests need no window: they check settings
// storage and message texts directly.
class ViewManagerTest : public testing::ViewerTest {};

// Follows one file from the agent through storing, the display queue and the opener, then a second
// one that stops after storing.
TEST_F(ViewManagerTest, AgentFileIsStoredAndOpened) {
  Start();
  ASSERT_TRUE(receiving);
  // The work directory is private, in the user's cache directory.
  EXPECT_EQ(work, Path("cache/vorlane/QvPreview"));
  // Masking with 0777 leaves the permission bits, and 0700 means that neither group nor others can
  // list or read received files.
  struct stat st {};
  ASSERT_EQ(::stat(work.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string body = "<html><body>Invoice 42</body></html>\n";
  ASSERT_EQ(SendFile(Write("out/report.html", body)), 0) << Log();
  ASSERT_TRUE(PumpUntil([&] { return Opened().size() == 1; })) << Read(Path("viewer.log"));
  // The extension travels in the P line with at most three characters, so report.html is stored,
  // and opened, as report.htm.
  EXPECT_EQ(Opened()[0], work + "/report.htm");
  EXPECT_EQ(Read(work + "/report.htm"), body);
  // The counts reach the window through the refresh hook from another thread, so the first one is
  // awaited and not read at once.
  ASSERT_TRUE(PumpUntil([&] { return kit::CtlGetText(window->window(), kShownCount) == "1"; }));
  EXPECT_EQ(kit::CtlGetText(window->window(), kWaitingCount), "0");
  EXPECT_EQ(kit::WinGetTitle(window->window()), text::kIdle);
  EXPECT_TRUE(h->boxes().empty());
  // A file that cannot be shown is stored, and never opened.
  ASSERT_EQ(SendFile(Write("out/data.dat", "raw")), 0);
  // The file's presence shows that receiving worked; ServeOne then drops it before the queue
  // because IsDisplayable refuses its extension.
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(work + "/data.dat"); }));
  // An absence cannot be awaited: the pause gives a wrongly queued file time to reach the opener
  // before the count is checked again.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Opened().size(), 1u);
}

TEST_F(ViewManagerTest, WithoutPreserveNamesAreNumbered) {
  // With Preserve off the sender's name is not used. The stored name is qvpv, six digits and the
  // received extension, as the pattern below spells out.
  settings->SetYesNo("Preserve", false);
  Start();
  ASSERT_EQ(SendFile(Write("out/report.pdf", "%PDF-1.4\n")), 0);
  ASSERT_TRUE(PumpUntil([&] { return Opened().size() == 1; }));
  EXPECT_TRUE(std::regex_match(fs::path(Opened()[0]).filename().string(), std::regex("qvpv[0-9]{6}\\.pdf")))
      << Opened()[0];
}

// Two files that arrive while one is being viewed are shown afterwards in their order.
TEST_F(ViewManagerTest, WaitingFilesAreShownInOrderOfArrival) {
  Start();
  // While this file exists the recording opener does not end, which keeps the display thread
  // inside OpenWithViewer and lets later files pile up.
  Write("hold", "");
  ASSERT_EQ(SendFile(Write("out/first.txt", "1")), 0);
  // The first file must have left the queue before the others are sent; otherwise the waiting
  // count below could include it and would not settle at 2.
  ASSERT_TRUE(PumpUntil([&] { return Opened().size() == 1; }));
  ASSERT_EQ(SendFile(Write("out/second.txt", "2")), 0);
  ASSERT_EQ(SendFile(Write("out/third.txt", "3")), 0);
  ASSERT_TRUE(PumpUntil([&] { return kit::CtlGetText(window->window(), kWaitingCount) == "2"; }));
  EXPECT_EQ(kit::WinGetTitle(window->window()), text::kBusy);
  // Lets the opener end, so that the display thread takes the second and then the third file from
  // the front of its queue.
  fs::remove(Path("hold"));
  ASSERT_TRUE(PumpUntil([&] { return Opened().size() == 3; }));
  EXPECT_EQ(Opened(), (std::vector<std::string>{work + "/first.txt", work + "/second.txt", work + "/third.txt"}));
}

// Runs the four buttons of the prompt through one table. Each case checks what was logged, whether
// the opener ran, whether the stored file remains and whether a copy was made.
TEST_F(ViewManagerTest, PromptChoices) {
  settings->SetYesNo("Prompt", true);
  Write("saved/existing.txt", "old");
  // View opens and keeps the file, Delete removes it, Cancel leaves it unopened, and Save makes a
  // copy while the stored file stays. The name copy, chosen without an extension, ends up as
  // copy.DAT.
  struct {
    int button;
    std::optional<kit::FileChoice> saveAs;
    bool opened, kept;
    std::string saved;  // a file the save made, "" for none
    std::string logged;
  } cases[] = {
      {kPromptViewButton, std::nullopt, true, true, "", "Displaying file "},
      {kPromptDeleteButton, std::nullopt, false, false, "", "Deleting file "},
      {kPromptCancelButton, std::nullopt, false, true, "", "Ignoring file "},
      {kPromptSaveButton, kit::FileChoice{Path("saved"), "copy"}, false, true, "saved/copy.DAT", "Saving file "},
  };
  // The sender's host as the prompt names it: its official name when it resolves.
  char local[256] = {};
  port::NetGetHostName(local, sizeof local);
  const std::string sender = ShortHostName(local);
  // Resolved here with the same short name the agent sends, so the expected text fits whatever
  // machine runs the test; without an official name the short name itself is expected.
  const auto resolved = port::NetResolveV4(sender);
  const std::string via = resolved && !resolved->name.empty() ? resolved->name : sender;
  Start();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Clears the opener's record, so that a count of 1 or 0 below speaks of this case alone.
    fs::remove(Path("opened.txt"));
    std::string line;
    // The handler has to be in place before the file is sent, because the prompt appears as soon
    // as the display thread reaches the file.
    h->OnModal(kPromptWindow, [&](kit::Window w) {
      line = kit::CtlGetText(w, kPromptFileText);
      // The streamed text, with its index 0, is evaluated only when the expectation fails, so an
      // empty list of problems is not indexed.
      EXPECT_TRUE(kit::LayoutProblems(w).empty()) << kit::LayoutProblems(w)[0];
      // The answer for the file dialog is queued before the click, since the Save button is what
      // brings that dialog up.
      if (cases[i].saveAs) h->QueueFileSave(cases[i].saveAs);
      h->Click(w, cases[i].button);
    });
    const std::string name = "p" + std::to_string(i) + ".txt";
    ASSERT_EQ(SendFile(Write("out/" + name, "case " + std::to_string(i))), 0) << "case " << i;
    // Waits for the prompt's text and the log entry together: the entry with the full path shows
    // that the choice itself was carried out.
    ASSERT_TRUE(PumpUntil([&] { return !line.empty() && Read(Path("viewer.log")).find(cases[i].logged + work + "/" + name) != std::string::npos; }))
        << "case " << i << Read(Path("viewer.log"));
    // For case 0 this is "p0.txt from Orders via " and the host; Orders is the source text that
    // arrived in the S line.
    EXPECT_EQ(line, name + " from Orders via " + via) << "case " << i;
    if (cases[i].opened) {
      ASSERT_TRUE(PumpUntil([&] { return Opened().size() == 1; })) << "case " << i;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Opened().size(), cases[i].opened ? 1u : 0u) << "case " << i;
    EXPECT_EQ(fs::exists(work + "/" + name), cases[i].kept) << "case " << i;
    if (!cases[i].saved.empty()) {
      EXPECT_EQ(Read(Path(cases[i].saved)), "case " + std::to_string(i)) << "case " << i;
    }
  }
  // The check box of the prompt writes Prompt at once.
  h->OnModal(kPromptWindow, [&](kit::Window w) {
    h->Click(w, kPromptAlwaysCheck);
    h->Click(w, kPromptViewButton);
  });
  fs::remove(Path("opened.txt"));
  ASSERT_EQ(SendFile(Write("out/last.txt", "x")), 0);
  ASSERT_TRUE(PumpUntil([&] { return Opened().size() == 1; }));
  EXPECT_EQ(settings->Text("Prompt"), "N");
  // The window's own check box must follow a change made in the prompt, not only the stored
  // setting.
  EXPECT_FALSE(kit::CtlChecked(window->window(), kPromptCheck));
}

// At start-up only files stamped later than LastViewDate are shown, and the stamp moves.
TEST_F(ViewManagerTest, StartupShowsOnlyNewerFiles) {
  // The directory is made before Start() because the display thread lists what is already there as
  // its first step.
  work = MakeWorkDirectory().dir;
  Write("cache/vorlane/QvPreview/old.txt", "old");
  // The pauses on both sides keep the creation stamps apart. Show() compares with a strict "later
  // than", so equal stamps would hide new.pdf.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto stamp = FileStamp(work + "/old.txt");
  ASSERT_TRUE(stamp);
  // The stamp is exactly that of old.txt, which covers the edge: a file as old as the last one
  // viewed is not shown again.
  settings->SetLastViewDate(*stamp);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Write("cache/vorlane/QvPreview/new.pdf", "new");
  Write("cache/vorlane/QvPreview/new.dat", "not shown");
  Start();
  ASSERT_TRUE(PumpUntil([&] { return Opened().size() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Opened(), std::vector<std::string>{work + "/new.pdf"});
  // The date moves to the file that was shown; new.dat is not displayable and leaves it alone.
  EXPECT_EQ(settings->LastViewDate(), *FileStamp(work + "/new.pdf"));
}

// Plays the sender by hand with two control files: one whose key has the right form but the wrong
// value, and one without a K line. Both must give the same message to the user.
TEST_F(ViewManagerTest, RefusalsAreShownAndNothingIsStored) {
  Start();
  int error = 0;
  for (const std::string& control :
       {PreviewControlFile("h", "txt", "a.txt", "", "Another_Key_1"), std::string("Hh\nPtxt\nJa.txt\nS\n")}) {
    // Empties the recorded boxes, so that the first box found below belongs to this control file.
    h->ClearRecords();
    // Queue command, subcommand and control file go out in one piece, without waiting for the
    // acknowledgements in between. The length in the subcommand must match the control text
    // exactly.
    const std::string bytes = "\x02q\n" + PreviewSubcommand(0x02, control.size(), "cfA", "h") + control;
    const int fd = port::NetSocket(2, 1, 6);
    auto addresses = port::NetResolve("127.0.0.1", manager->port());
    ASSERT_EQ(port::NetConnectTimeout(fd, addresses.at(0), 5000, error), 0);
    port::NetSend(fd, bytes.data(), static_cast<int>(bytes.size()), 0);
    char acks[8];
    // Reads until the receiver closes the connection, so the refusal is complete on the wire
    // before the box is awaited.
    while (port::NetRecv(fd, acks, sizeof acks, 0) > 0) {
    }
    port::NetClose(fd);
    ASSERT_TRUE(PumpUntil([&] { return !h->boxes().empty(); })) << control;
    EXPECT_EQ(h->boxes()[0].text, kTextSecurityKey) << control;
    EXPECT_EQ(h->boxes()[0].caption, text::kCaption) << control;
  }
  EXPECT_TRUE(fs::is_empty(work));
  // Logged only when a K line was there.
  const std::string logged = Read(Path("viewer.log"));
  // First and last position agree when the text occurs once, but also when it is missing, as both
  // are then npos. The next check rules that out.
  EXPECT_EQ(logged.find(kTextSecurityKey), logged.rfind(kTextSecurityKey));
  EXPECT_NE(logged.find(kTextSecurityKey), std::string::npos);
}

TEST_F(ViewManagerTest, NoKeyNoListening) {
  // An empty key fails IsValidPreviewKey, so StartReceiving() gives a note that names the setting
  // and opens no socket; port 0 stands for not listening.
  settings->SetText("PreviewKey", "");
  Start();
  EXPECT_FALSE(receiving);
  EXPECT_EQ(manager->port(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !h->boxes().empty(); }));
  EXPECT_NE(h->boxes()[0].text.find("PreviewKey"), std::string::npos);
}

// A port that is taken: error 23 for the bind, then the window closes.
TEST_F(ViewManagerTest, TakenPortEndsTheProgram) {
  int error = 0;
  // Port 0 lets the system pick a free port, and the listener stays open to the end of the test so
  // that the manager's own bind on it fails.
  auto taken = port::NetListener::Listen("127.0.0.1", 0, error);
  ASSERT_TRUE(taken);
  settings->SetText("Port", std::to_string(taken->port()));
  kit::AppConfig app;
  // Start() runs inside the application's create event, as in the real program, so the quit that
  // follows the failed bind ends a running message loop.
  app.taskHandler = [&](kit::Window, const kit::Event& e) {
    if (e.type == kit::Ev::kCreate) Start();
    return true;
  };
  std::string failure;
  ASSERT_TRUE(kit::AppRun(app, failure));
  EXPECT_FALSE(receiving);
  ASSERT_TRUE(PumpUntil([&] { return kit::AppEnded(); }));
  ASSERT_EQ(h->boxes().size(), 1u);
  // The 30 characters are 21 for the first line, one line break and "Error Er". They stop before
  // the error number and its system text.
  EXPECT_EQ(h->boxes()[0].text.substr(0, 30), "Socket error in Bind.\nError Er");
}

TEST_F(ViewManagerTest, PeersCanBeRestricted) {
  // The blank after the comma is there on purpose, as SplitPeers trims it. The agent connects over
  // loopback, which is not on the list, and therefore ends with 1.
  settings->SetText("AllowedPeers", "192.0.2.7, 192.0.2.8");
  Start();
  ASSERT_EQ(SendFile(Write("out/a.txt", "x")), 1);
  EXPECT_TRUE(fs::is_empty(work));
  EXPECT_NE(Read(Path("viewer.log")).find("Refused a connection from 127.0.0.1."), std::string::npos);
}

// Backdates files and checks which of them go, how the log groups their names and that a second
// call on the same day does nothing.
TEST_F(ViewManagerTest, PurgeOncePerDay) {
  work = MakeWorkDirectory().dir;
  const auto now = fs::file_time_type::clock::now();
  // The ages are in hours. Files of 75 hours and more must go, including the .dat file that is
  // never displayed, and the one written now must stay.
  const std::pair<const char*, int> files[] = {{"a.txt", 80}, {"b.pdf", 100}, {"c.dat", 200}, {"d.ps", 90},
                                               {"e.htm", 75}, {"fresh.txt", 0}};
  for (const auto& [name, hours] : files) {
    Write(std::string("cache/vorlane/QvPreview/") + name, "x");
    fs::last_write_time(work + "/" + name, now - std::chrono::hours(hours));
  }
  settings->SetLastViewDate(ViewStamp{2999, 1, 1, 1, 1, 1, 1});  // nothing shown at start
  Start();
  manager->PurgeIfDue();
  const std::string logged = Read(Path("viewer.log"));
  // The log holds four names a line: five deleted files make one line of four and one with the
  // remaining e.htm.
  EXPECT_NE(logged.find("Purging obsolete files: a.txt b.pdf c.dat d.ps\n"), std::string::npos) << logged;
  EXPECT_NE(logged.find("Purging obsolete files: e.htm\n"), std::string::npos) << logged;
  EXPECT_TRUE(fs::exists(work + "/fresh.txt"));
  // Once a day: a file made old again now stays until tomorrow.
  Write("cache/vorlane/QvPreview/late.txt", "x");
  fs::last_write_time(work + "/late.txt", now - std::chrono::hours(100));
  // PurgeIfDue() has already noted today's day number, so it returns before it looks at the
  // directory.
  manager->PurgeIfDue();
  EXPECT_TRUE(fs::exists(work + "/late.txt"));
}

TEST_F(ViewManagerTest, WindowPagesAndHiding) {
  settings->SetYesNo("Hide", true);
  Start();
  const kit::Window w = window->window();
  // Hidden at start: iconified; a second start's request brings it back.
  EXPECT_TRUE(kit::WinIconified(w));
  // PostShow() only posts a request, hence the wait; the Hide button's effect further down is
  // checked straight after the click.
  window->PostShow();
  ASSERT_TRUE(PumpUntil([&] { return !kit::WinIconified(w); }));
  h->Click(w, kHideButton);
  EXPECT_TRUE(kit::WinIconified(w));
  // Without a submit host only General and Options.
  EXPECT_EQ(kit::TabPages(w, kTabs), (std::vector<std::string>{"General", "Options"}));
  EXPECT_EQ(kit::CtlGetText(w, kVersionText), "5.5.0.308");
  // Options: a change enables Apply, which writes the three values.
  h->SelectTab(w, kTabs, 1);
  // Apply is grey while the controls equal the stored settings, and must be grey again once it has
  // written them.
  EXPECT_FALSE(kit::CtlEnabled(w, kApplyButton));
  h->Click(w, kPreserveCheck);
  EXPECT_TRUE(kit::CtlEnabled(w, kApplyButton));
  h->Click(w, kApplyButton);
  EXPECT_EQ(settings->Text("Preserve"), "N");
  EXPECT_EQ(settings->Text("Hide"), "Y");
  EXPECT_FALSE(kit::CtlEnabled(w, kApplyButton));
  // Closing asks; Cancel keeps the program, OK ends it.
  h->QueueAnswer(2);
  h->Close(w);
  EXPECT_FALSE(kit::AppEnded());
  ASSERT_EQ(h->boxes().size(), 1u);
  EXPECT_EQ(h->boxes()[0].text, text::kQuit);
}

// A job name and its options are saved together or not at all, depending on whether both are
// usable.
TEST_F(ViewManagerTest, JobOptionsAreSavedWhenBothFit) {
  settings->SetSubText("Submit", "Host Name", "localhost");
  Start();
  const kit::Window w = window->window();
  EXPECT_EQ(kit::TabPages(w, kTabs).size(), 4u);
  // Every page is laid out without overlaps or cut labels.
  for (int page = 0; page < 4; ++page) {
    h->SelectTab(w, kTabs, page);
    const auto problems = kit::LayoutProblems(w);
    // As a failure message only, problems[0] is not evaluated when the list is empty.
    EXPECT_TRUE(problems.empty()) << "page " << page << ": " << problems[0];
  }
  h->SelectTab(w, kTabs, 2);
  // The cases sit on the limits: an empty name is refused, options of 260 characters are too long
  // and 259 still fit.
  struct {
    std::string name, options;
    bool saved;
  } cases[] = {
      {"INVOICE", "-x1", true},
      {"", "-x1", false},
      {"INVOICE", std::string(260, 'o'), false},
      {"A", std::string(259, 'o'), true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Removes what the case before has saved, so that a value found afterwards can only come from
    // this click.
    port::RegistryDeleteKey(port::RegistryRoot::kLocalMachine, settings->key() + "\\Job");
    h->Type(w, kJobNameEdit, cases[i].name);
    h->Type(w, kJobOptionsEdit, cases[i].options);
    h->Click(w, kJobSaveButton);
    EXPECT_EQ(settings->SubText("Job", "Job Name").has_value(), cases[i].saved) << "case " << i;
    if (cases[i].saved) {
      EXPECT_EQ(settings->SubText("Job", "Job Options"), cases[i].options) << "case " << i;
    }
  }
  h->Type(w, kJobNameEdit, "changed");
  h->Click(w, kJobReloadButton);
  // Reload drops the typed text and brings back the stored name, which is "A" from the last case
  // that was saved.
  EXPECT_EQ(kit::CtlGetText(w, kJobNameEdit), "A");
}

TEST(ViewerSettingsTest, ValuesVersionsAndStamps) {
  char tmpl[] = "/tmp/qvview-XXXXXX";
  // A fresh directory with both state variables pointing into it keeps the test away from the real
  // settings of the machine and the user.
  const std::string dir = ::mkdtemp(tmpl);
  ::setenv("QV_STATE_DIR", (dir + "/m").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (dir + "/u").c_str(), 1);
  // The key uses major and minor number only: "6.12b" gives 6.12. A missing version, one without a
  // minor part or one without digits there falls back to 5.3.
  struct {
    std::optional<std::string> version;
    std::string part;
  } versions[] = {{"5.5.0.308", "5.5"}, {"6.12b", "6.12"}, {std::nullopt, "5.3"}, {"5.%d", "5.3"}, {"7", "5.3"}};
  for (std::size_t i = 0; i < std::size(versions); ++i)
    EXPECT_EQ(VersionPart(versions[i].version), versions[i].part) << "case " << i;
  ViewerSettings s("5.5", nullptr);
  EXPECT_EQ(s.key(), "Software\\Orvex\\Orbanel\\5.5\\QvViewMgr");
  // A missing value counts as yes and is written back as "Y". A stored one is left as it is: "Yes"
  // and "y" are yes, while "No", "maybe" and the empty text are no.
  struct {
    std::optional<std::string> stored;
    bool yes;
    std::optional<std::string> after;
  } values[] = {{std::nullopt, true, "Y"}, {"Yes", true, "Yes"}, {"y", true, "y"},
                {"No", false, "No"},       {"maybe", false, "maybe"}, {"", false, ""}};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    const std::string name = "V" + std::to_string(i);
    if (values[i].stored) s.SetText(name, *values[i].stored);
    EXPECT_EQ(s.YesNo(name), values[i].yes) << "case " << i;
    EXPECT_EQ(s.Text(name), values[i].after) << "case " << i;
  }
  // The machine's key is made; a user's key, once there, is the one used.
  EXPECT_TRUE(port::RegistryKeyExists(port::RegistryRoot::kLocalMachine, s.key()));
  // Writing one value creates the user's key, which the next settings object must then prefer to
  // the machine's.
  ASSERT_TRUE(port::RegistrySetText(port::RegistryRoot::kCurrentUser, s.key(), "Hide", "N"));
  ViewerSettings user("5.5", nullptr);
  EXPECT_FALSE(user.YesNo("Hide"));
  EXPECT_EQ(user.LastViewDate(), ViewStamp{});
  // After the first read the default date is in the store, with padded parts; a date set later is
  // written without padding, and both forms must be readable.
  EXPECT_EQ(user.Text("LastViewDate"), "2000/01/01/01/01/01/01");
  const ViewStamp later{2026, 12, 18, 1, 2, 3, 456};
  EXPECT_TRUE(user.SetLastViewDate(later));
  EXPECT_EQ(user.Text("LastViewDate"), "2026/12/18/1/2/3/456");
  EXPECT_EQ(user.LastViewDate(), later);
  // A stamp needs its seven numeric parts: a bare date, or a last part that is no number, gives
  // nothing.
  EXPECT_FALSE(ParseViewStamp("2026/12/18"));
  EXPECT_FALSE(ParseViewStamp("2026/12/18/1/2/3/x"));
  // Sub-keys are written where they are found, else under the main key's root.
  EXPECT_TRUE(user.SetSubText("Job", "Job Name", "INVOICE"));
  // Only the user's key holds the main settings for this object, so the sub-key must appear
  // beneath it.
  EXPECT_EQ(port::RegistryGetText(port::RegistryRoot::kCurrentUser, user.key() + "\\Job", "Job Name"), "INVOICE");
  EXPECT_EQ(user.SubText("Job", "Job Name"), "INVOICE");
  EXPECT_FALSE(user.SubText("Submit", "Host Name"));
  // A machine's store that cannot be written (a desktop user's view of the service's):
  // the user's own store holds the settings.
  std::ofstream(dir + "/file") << "not a directory\n";
  ::setenv("QV_STATE_DIR", (dir + "/file/m").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (dir + "/u2").c_str(), 1);
  // Both paths are new. The machine's now leads through a plain file, below which no directory can
  // be made, even by a privileged user.
  ViewerSettings desktop("5.5", nullptr);
  EXPECT_TRUE(desktop.ok());
  EXPECT_TRUE(desktop.YesNo("Prompt"));
  EXPECT_EQ(port::RegistryGetText(port::RegistryRoot::kCurrentUser, desktop.key(), "Prompt"), "Y");
  // The failed attempt must not leave a machine key behind, or it would look like a usable store.
  EXPECT_FALSE(port::RegistryKeyExists(port::RegistryRoot::kLocalMachine, desktop.key()));
  ::unsetenv("QV_STATE_DIR");
  ::unsetenv("XDG_STATE_HOME");
  fs::remove_all(dir);
}

TEST(ViewerErrorsTest, Texts) {
  // A reason text given with the error replaces the one made from the system's number, as in the
  // first case. Number 0 without a text leaves the reason empty, and an unknown message number
  // gets a text of its own.
  struct {
    ViewerError e;
    std::string text;
  } cases[] = {
      {{14, "/w/a.pdf", 0, "xdg-open ended with status 3"}, "The create of /w/a.pdf failed.\nError xdg-open ended with status 3."},
      {{20, "/w/f", 2}, "Unable to open file /w/f.\nError Error: 2 - No such file or directory."},
      {{22, "", 32}, "Error sending job to Orbanel.\nError: 32 - Broken pipe."},
      {{23, "Receive", 104}, "Socket error in Receive.\nError Error: 104 - Connection reset by peer"},
      {{25, "Start", 0}, "Communications error in Start.\nError ."},
      {{99, "", 0}, "Unable to get message text for message 99"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ViewerErrorText(cases[i].e), cases[i].text) << "case " << i;
  // Without a sender's host the file was already lying there. With a host the source is named only
  // when there is one, and the host shown is the second argument, not the one in the request.
  EXPECT_EQ(PromptFileLine({"/w/a.txt", "", ""}, ""), "a.txt was residing in the preview directory");
  EXPECT_EQ(PromptFileLine({"/w/a.txt", "h", ""}, "h.example"), "a.txt via h.example");
  EXPECT_EQ(PromptFileLine({"/w/a.txt", "h", "Orders"}, "h"), "a.txt from Orders via h");
}

}  // namespace
}  // namespace preview
