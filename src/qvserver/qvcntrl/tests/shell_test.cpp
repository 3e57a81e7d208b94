// The console's start-up, menus, splash window, About dialog, help and the questions
// before it ends, on the headless kit.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "port/paths.h"

#include "qvserver/qvcntrl/doc_viewer.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/resources_views.h"
#include "qvserver/qvcntrl/tests/command_output.h"
#include "qvserver/qvcntrl/tests/console_fixture.h"

namespace {

using kit::Window;

// The settings are read at start-up, so each options string gets a freshly built fixture, its own
// INI and its own console. The table covers the setting absent, 0 and 1, and absent must behave
// like 0.
TEST_F(ConsoleTest, MenuBarFollowsQvemio) {
  const int emailOnly[] = {kCmdEmailLog, kCmdEmailQueue, kCmdEmailRejects, kCmdStartEmail, kCmdStopEmail};
  struct {
    const char* options;
    bool email;
  } const cases[] = {{"", false}, {"QVEMIO=0", false}, {"QVEMIO=1", true}};
  for (const auto& c : cases) {
    SetUp();
    WriteIni(c.options);
    const Window task = Start();
    const auto commands = kit::MenuCommands(task);
    // One comparison checks both directions: with QVEMIO=0 the search must fail for these five
    // commands, with QVEMIO=1 it must succeed.
    for (int id : emailOnly)
      EXPECT_EQ(std::find(commands.begin(), commands.end(), id) != commands.end(), c.email) << c.options << " " << id;
    EXPECT_EQ(kit::WinGetTitle(task), "Orvex Orbanel Voradi Rozazi - Orbanel Control-Main Server");
    TearDown();
  }
  // The last pass tore the fixture down, and gtest calls TearDown once more after the body, so a
  // fixture has to stand here again.
  SetUp();
}

TEST_F(ConsoleTest, MenuCommandsAreRouted) {
  // With QVEMIO off the e-mail log command would not be in the menu, and its row below could not
  // be tested.
  WriteIni("QVEMIO=1");
  WriteInstanceIni("main.ini", "Main Server", "[Processes]\nQVSERVER=Server\n");
  const Window task = Start();
  struct {
    int command;
    std::string box;  // the box text it shows, "" for none
    int modal;        // the dialog it runs, 0 for none
  } const cases[] = {
      {kCmdAbout, "", kResAbout},
      {kCmdSave, "", 0},  // nothing loaded: nothing to write
      // The fixture's instance names an e-mail agent INI that is not there.
      {kCmdEmailLog, "Section [Vorlane] of " + PathShortened(Path("qvemio.ini")) + " has no LogFile setting.", 0},
      {kCmdConfigure, "", kResProcessList},
      {kCmdSelectInstance, "", 0},  // one instance: disabled
      {kCmdCut, "", 0},  // disabled: nothing
  };
  for (const auto& c : cases) {
    // The records pile up across commands, so they are cleared here to compare just what this
    // command caused.
    h->ClearRecords();
    h->Command(task, c.command);
    // An empty box text means that no box may appear, so the expected list stays empty instead of
    // holding one empty string.
    std::vector<std::string> want;
    if (!c.box.empty()) want.push_back(c.box);
    EXPECT_EQ(BoxTexts(), want) << c.command;
    EXPECT_EQ(h->modals(), c.modal ? std::vector<int>{c.modal} : std::vector<int>{}) << c.command;
    for (const auto& box : h->boxes()) EXPECT_EQ(box.caption, "Orbanel Control") << c.command;
  }
  // Exit stays out of the table because it ends the application, and the window it needs would be
  // gone for later rows.
  h->Command(task, kCmdExit);
  EXPECT_TRUE(kit::AppEnded());
}

// The administrator's guide the build typesets beside the programs opens with the desktop's
// viewer (here a stand-in on PATH that notes what it was given).
TEST_F(ConsoleTest, ViewDocumentationOpensTheShippedGuide) {
  const std::string guide = port::ProgramDirectory() + "/control.pdf";
  ASSERT_TRUE(std::filesystem::exists(guide)) << "the build makes it with groff";
  std::string text;
  // The "-" sends pdftotext's text to standard output. The lines are joined with line feeds, so a
  // phrase below is found only if the guide sets it on one line.
  for (const std::string& line : CommandLines("pdftotext '" + guide + "' -")) text += line + "\n";
  for (const char* part : {"Starting an instance", "The status and the queue", "Pausing", "The job management database",
                           "The log and rejected files"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  Write("bin/xdg-open", "#!/bin/sh\necho \"$@\" > '" + Path("opened") + "'\n");
  // A script without execute permission is passed over in the PATH search, and a real xdg-open
  // further along could be started instead.
  std::filesystem::permissions(Path("bin/xdg-open"), std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH");
  setenv("PATH", (Path("bin") + ":" + path).c_str(), 1);
  const Window task = Start();
  h->Command(task, kCmdViewDocumentation);
  EXPECT_TRUE(BoxTexts().empty());
  // The opener is a separate process, so the test waits in real time for its trace, up to 100
  // times 20 ms, or 2 seconds.
  for (int i = 0; i < 100 && !std::filesystem::exists(Path("opened")); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Read(Path("opened")), guide + "\n");
  // Its end is seen, the process reaped, and a success says nothing.
  for (int i = 0; i < 500 && DocumentationOpenerRunning(); ++i) {
    // Two clocks are at work: Advance moves the kit's time on so that the console looks at the
    // process again, while the sleep gives the real process time to end. 500 rounds of 20 ms limit
    // the wait to about 10 seconds.
    h->Advance(250);
    if (DocumentationOpenerRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(DocumentationOpenerRunning());
  EXPECT_TRUE(BoxTexts().empty());

  // A desktop without a PDF viewer: xdg-open's words and status in a box naming the file.
  Write("bin/xdg-open", "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
  h->ClearRecords();
  h->Command(task, kCmdViewDocumentation);
  for (int i = 0; i < 500 && DocumentationOpenerRunning(); ++i) {
    h->Advance(250);
    if (DocumentationOpenerRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(DocumentationOpenerRunning());
  // The console names the guide in shortened form, while the words from standard error repeat the
  // full path that the script received as $1. The script's exit status, 3, closes the text.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The documentation " + PathShortened(guide) +
                                                 " cannot be shown: xdg-open: no method available for opening '" + guide +
                                                 "' (xdg-open, status 3)"});
}

TEST_F(ConsoleTest, EditCommandsOnlyOnAnEditorWindow) {
  const Window task = Start();
  for (int id : {kCmdCut, kCmdCopy, kCmdPaste, kCmdDelete}) EXPECT_FALSE(kit::MenuEnabled(task, id)) << id;
  const kit::WindowRes res{.id = 120, .kind = kit::WinKind::kDocument, .title = "Viewer"};
  // Both windows come from the same resource and have the same kind of handler, so what sets them
  // apart for the edit commands is the registration of the second one as the jobs editor.
  const Window viewer = kit::WinCreate(res, task, [](Window, const kit::Event&) { return true; });
  const Window editor = kit::WinCreate(res, task, [](Window, const kit::Event&) { return true; });
  SetSystemFont(viewer);
  EXPECT_EQ(kit::WinGetFont(viewer), (kit::Font{"system", 0, 10}));
  EditorWindowSet(EditorKind::kJobs, editor);
  // An editor slot without a list has nothing to cut.
  JmdEditMenuState(editor);
  EXPECT_FALSE(kit::MenuEnabled(task, kCmdCut));
  h->Focus(viewer);
  h->Command(task, kCmdCut);
  EXPECT_TRUE(h->boxes().empty());  // a viewer window: nothing
  h->Focus(editor);
  h->Command(task, kCmdCut);
  EXPECT_TRUE(h->boxes().empty());
  // The editor slot is set through a free function and not through the fixture, so the test
  // empties it itself and leaves no handle of a finished test behind.
  EditorWindowSet(EditorKind::kJobs, kit::kNoWindow);
}

// Adds a generated picture and a redirected splash directory to the console fixture. Tests that
// start several consoles call SetUp and TearDown in pairs, which makes the picture anew for each.
class SplashTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    // A splash picture made by ImageMagick, where the console is told to look (the one the
    // build ships beside the program stays as it is).
    bmp = std::filesystem::path(Path("")) / "ssplash.bmp";
    // A failed conversion is a fatal failure here, so SetUp returns before the splash directory is
    // changed. The BMP3 prefix fixes the file format, and 500x320 is the size that the window and
    // drawing checks expect.
    ASSERT_EQ(std::system(("convert -size 500x320 gradient:navy-white BMP3:" + bmp.string()).c_str()), 0);
    SetSplashDirectory(Path(""));
  }
  void TearDown() override {
    SetSplashDirectory("");
    ConsoleTest::TearDown();
  }
  // Looks the splash up by its resource id among the handles 1 to 49 and returns kNoWindow if none
  // matches. It searches afresh on each call, so it also tells whether the splash has gone.
  Window Splash() {
    for (Window w = 1; w < 50; ++w)
      if (kit::WinExists(w) && kit::WinResourceId(w) == kResSplash) return w;
    return kit::kNoWindow;
  }
  std::filesystem::path bmp;
};

TEST_F(SplashTest, ShownForSplashTimeOrUntilAClick) {
  // The comma operator runs Start first and drops its result, so Splash looks at a console that is
  // already up.
  EXPECT_EQ((Start(), Splash()), kit::kNoWindow);  // no SplashTime: none
  TearDown();
  SetUp();
  WriteIni("SplashTime=0");
  EXPECT_EQ((Start(), Splash()), kit::kNoWindow);
  TearDown();

  SetUp();
  WriteIni("SplashTime=3");
  Start();
  const Window splash = Splash();
  ASSERT_NE(splash, kit::kNoWindow);
  EXPECT_EQ(kit::WinGetTitle(splash), "Orbanel Control");
  // The width and height are those of the generated picture, 500 by 320.
  EXPECT_EQ(kit::WinGetRect(splash), (kit::Rect{390, 352, 500, 320}));
  // With the mouse captured, a click reaches the splash wherever it lands.
  EXPECT_EQ(h->captured(), splash);
  h->Update(splash);
  ASSERT_EQ(h->drawings().size(), 2u);
  // Painting takes two steps in this order: clear the window, then draw the picture at its full
  // size.
  EXPECT_TRUE(h->drawings()[0].clear);
  EXPECT_EQ(h->drawings()[1].width, 500);
  EXPECT_EQ(h->drawings()[1].height, 320);
  // SplashTime counts seconds, so 3 means 3000 ms: the window still stands at 2999 and is gone one
  // millisecond later.
  h->Advance(2999);
  EXPECT_TRUE(kit::WinExists(splash));
  h->Advance(1);
  EXPECT_FALSE(kit::WinExists(splash));
  TearDown();

  SetUp();
  WriteIni("SplashTime=3");
  Start();
  // The kit's time is not advanced here, so it is the click that closes the window and not the
  // timer.
  h->MouseDown(Splash(), 10, 10);
  EXPECT_EQ(Splash(), kit::kNoWindow);
  std::filesystem::remove(bmp);
  // Without its picture the splash window stays undrawn.
  h->ClearRecords();
  // Start-up is over, so the window is made directly from its resource and handler, now that the
  // picture file is gone.
  kit::WinCreate(SplashRes(), kit::kNoWindow, SplashEvent);
  h->Update(Splash());
  EXPECT_TRUE(h->drawings().empty());
}

// The build draws the splash picture beside the program at the splash window's size.
TEST_F(ConsoleTest, ShippedSplashPicture) {
  const auto picture = kit::PictureReadBmp(std::string(QV_BIN_DIR) + "/ssplash.bmp");
  // The check is fatal because the next lines dereference the result, which is empty if the file
  // cannot be read.
  ASSERT_TRUE(picture) << "the build draws it with ImageMagick";
  EXPECT_EQ(picture->width, 500);
  EXPECT_EQ(picture->height, 320);
}

TEST_F(ConsoleTest, AboutDialog) {
  const Window task = Start();
  std::vector<std::string> texts;
  // The handler is registered before the command because the dialog is modal and runs inside it.
  // The texts are read before OK is clicked, since the click destroys the dialog.
  h->OnModal(kResAbout, [&](Window d) {
    for (int id : {kAboutMaker, kAboutProduct, kAboutVersion}) texts.push_back(kit::CtlGetText(d, id));
    h->Click(d, kIdOk);
    EXPECT_FALSE(kit::WinExists(d));
  });
  h->Command(task, kCmdAbout);
  EXPECT_EQ(texts, (std::vector<std::string>{"Vorlane Systems", "Orbanel Control", "Version 1.00 (A1)"}));
}

TEST_F(ConsoleTest, HelpLoop) {
  Write("help/qvcntrl.html", "<html><body><a name=\"Contents\">Contents</a></body></html>\n");
  Write("help/notes.txt", "plain text\n");
  const Window task = Start();
  // Associations made before the file opens wait; a destroyed window's go.
  const kit::WindowRes res{.id = 120, .kind = kit::WinKind::kDocument};
  const Window viewer = kit::WinCreate(res, task, [](Window, const kit::Event&) { return true; });
  const Window gone = kit::WinCreate(res, task, [](Window, const kit::Event&) { return true; });
  HelpAssociate(viewer, 0, "Viewer", HelpKind::kWindow);
  HelpAssociate(gone, 0, "Gone", HelpKind::kWindow);
  HelpAssociate(gone, 5, "GoneField", HelpKind::kControl);
  // Forgetting the window takes both of its entries, the window's and the field's, so one of the
  // three associations still waits.
  HelpForgetWindow(gone);
  EXPECT_EQ(HelpPendingCount(), 1);
  EXPECT_EQ(HelpTableSize(), 50);
  EXPECT_EQ(HelpFirstFree(), 2);

  // Cancel drops the request.
  h->Help(task);
  // No choice was queued, so the file prompt counts as cancelled: it appears once and no topic is
  // shown.
  EXPECT_EQ(h->fileOpens().size(), 1u);
  EXPECT_EQ(h->fileOpens()[0].prompt, "Please Find and Open help file...");
  EXPECT_TRUE(h->helpShown().empty());
  // Unreadable, not a file, not HTML, then the real one.
  const std::string dir = Path("help") + "/";
  // Each refused choice brings the prompt back within the same command, so the four answers are
  // queued beforehand and used up in this order.
  h->QueueFileOpen(kit::FileChoice{dir, "missing.html"});
  h->QueueFileOpen(kit::FileChoice{Path(""), "help"});
  h->QueueFileOpen(kit::FileChoice{dir, "notes.txt"});
  h->QueueFileOpen(kit::FileChoice{dir, "qvcntrl.html"});
  h->Command(task, kCmdHelpContents);
  ASSERT_EQ(h->boxes().size(), 3u);
  // The directory and the text file get the same words, so the kind of box tells them apart: an
  // error for the first, a note for the second.
  const std::vector<std::pair<kit::BoxKind, std::string>> want = {
      {kit::BoxKind::kError, "Help file is unreadable, please choose another."},
      {kit::BoxKind::kError, "Invalid help file, please choose another."},
      {kit::BoxKind::kNote, "Invalid help file, please choose another."}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(h->boxes()[i].kind, want[i].first) << i;
    EXPECT_EQ(h->boxes()[i].text, want[i].second) << i;
  }
  ASSERT_EQ(h->helpShown().size(), 1u);
  EXPECT_EQ(h->helpShown()[0].second, "Contents");
  // The waiting association was applied and the table freed.
  EXPECT_EQ(kit::HelpTopicFor(viewer), "Viewer");
  EXPECT_EQ(HelpTableSize(), 0);
  // The table is gone by now, so this request has to find its topic by the association applied to
  // the window.
  ConsoleHelpRequest(viewer, 0);
  EXPECT_EQ(h->helpShown().back().second, "Viewer");
}

TEST_F(ConsoleTest, EndingAsksToSaveUnsavedChanges) {
  struct {
    const char* how;
    int answer;  // 1 save, 2 discard, 3 cancel
    bool ends;
  } const cases[] = {{"exit", 3, false}, {"exit", 2, true}, {"close", 3, false},
                     {"close", 1, true}, {"quit", 3, false}, {"quit", 2, true}};
  for (const auto& c : cases) {
    SetUp();
    const Window task = Start();
    // The flag alone is set, so the question can be tested without loading or editing a database.
    JmdSetDirty();
    // The box is shown while the console is being ended, so its answer has to be queued first.
    h->QueueAnswer(c.answer);
    const std::string how = c.how;
    if (how == "exit") h->Command(task, kCmdExit);
    if (how == "close") h->Close(task);
    if (how == "quit") {
      // Quitting takes two calls: Quit(true) asks and returns whether it may go on, and
      // Quit(false) carries it out after consent.
      const bool allowed = h->Quit(true);
      EXPECT_EQ(allowed, c.ends) << c.how << " " << c.answer;
      if (allowed) h->Quit(false);
    }
    EXPECT_EQ(kit::WinExists(task), !c.ends) << c.how << " " << c.answer;
    // Exactly one box: the second step of quitting must not ask again.
    ASSERT_EQ(h->boxes().size(), 1u) << c.how;
    EXPECT_EQ(h->boxes()[0].text, "The job management database has changed. Save the changes?");
    EXPECT_EQ(h->boxes()[0].buttons, (std::vector<std::string>{"&Save", "&Discard", "Cancel"}));
    TearDown();
  }
  SetUp();
}

TEST_F(ConsoleTest, NoDisplayGivesStatusOneAndItsMessage) {
  h->SetDisplay(false);
  std::vector<std::string> args = {"qvcntrl", "-aii" + ini};
  std::vector<char*> argv;
  // These pointers refer to the strings in args, so args must not change until ConsoleMain has
  // returned.
  for (auto& a : args) argv.push_back(a.data());
  // As in a real main, argv ends with a null pointer that argc, here 2, does not count.
  argv.push_back(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ConsoleMain(static_cast<int>(args.size()), argv.data()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "qvcntrl: cannot open display (none)\n");
}

}  // namespace
