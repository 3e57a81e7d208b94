// The kit through its headless backend: window life, control state, lists, timers on the
// virtual clock, modal dialogs and boxes, and BMP pictures made by ImageMagick.
#include <cstdlib>

#include "port/kit/tests/headless_fixture.h"

namespace {

using namespace kit;

class KitTest : public HeadlessKitTest {
 protected:
  // A window with one control of each kind the tests use, whose handler logs events.
  Window MakeWindow(Window parent = kNoWindow) {
    WindowRes res{.id = 7, .kind = WinKind::kDialog, .title = "T", .rect = {-1, -1, 200, 100},
                  .controls = {{1, Ctl::kDefaultButton, "OK", {}}, {2, Ctl::kEdit, "abc", {}},
                               {3, Ctl::kListBox, "", {}}, {4, Ctl::kListBoxMulti, "", {}},
                               {5, Ctl::kTextView, "", {}}, {6, Ctl::kListButton, "", {}}}};
    return WinCreate(res, parent, [this](Window w, const Event& e) {
      log.push_back(std::to_string(static_cast<int>(e.type)) + ":" + std::to_string(e.id) + (e.doubleClick ? "d" : ""));
      if (e.type == Ev::kClose) WinDestroy(w);
      return true;
    });
  }
  std::vector<std::string> log;
};

TEST_F(KitTest, WindowLifeAndControlState) {
  const Window parent = MakeWindow();
  const Window child = MakeWindow(parent);
  ASSERT_NE(child, kNoWindow);
  EXPECT_EQ(WinGetRect(parent), (Rect{540, 462, 200, 100}));  // centred on 1280x1024
  EXPECT_EQ(WinFocused(), child);
  EXPECT_EQ(CtlGetText(child, 2), "abc");
  h->Type(child, 2, "hello");
  EXPECT_EQ(CtlGetSelection(child, 2), (std::pair{5, 5}));
  CtlEnable(child, 1, false);
  h->Click(child, 1);  // a disabled button gives no event
  h->Close(parent);    // the child goes first
  EXPECT_FALSE(WinExists(child));
  EXPECT_FALSE(WinExists(parent));
  EXPECT_EQ(log, (std::vector<std::string>{"0:0", "0:0", "8:2", "2:0", "1:0", "1:0"}));
  // Calls on a window that is gone do nothing and read as empty.
  CtlSetText(child, 2, "x");
  EXPECT_EQ(CtlGetText(child, 2), "");
}

TEST_F(KitTest, Lists) {
  const Window w = MakeWindow();
  ListSuspend(w, 3);
  for (int i = 0; i < 3; ++i) ListAdd(w, 3, "line" + std::to_string(i));
  ListResume(w, 3);
  ListAdd(w, 3, "first", 0);
  EXPECT_EQ(ListLines(w, 3), (std::vector<std::string>{"first", "line0", "line1", "line2"}));
  ListSelect(w, 3, 1);
  ListSelect(w, 3, 2);  // single selection: the last one holds
  EXPECT_EQ(ListSelection(w, 3), std::vector<int>{2});
  ListAddMany(w, 4, {"a", "b", "c"});
  ListSelectAll(w, 4, true);
  ListRemove(w, 4, 1);
  EXPECT_EQ(ListSelection(w, 4), (std::vector<int>{0, 1}));
  ListAddMany(w, 6, {"x", "y"});
  h->Select(w, 6, 1);
  EXPECT_EQ(CtlGetText(w, 6), "y");
  h->Select(w, 3, 0, true);
  EXPECT_EQ(log.back(), "8:3d");
  int first = -1;
  TextSetParagraphs(w, 5, {"p1", "p2", "p3"});
  TextSetScrollCallback(w, 5, [&](Window, int, int f) { first = f; });
  h->ScrollText(w, 5, 9);
  EXPECT_EQ(first, 2);
  // Scrolled by its owner, the view moves within its paragraphs and keeps its place when
  // one is added at the end.
  for (const auto& [to, want] : std::vector<std::pair<int, int>>{{1, 1}, {-4, 0}, {7, 2}}) {
    TextShow(w, 5, to);
    EXPECT_EQ(TextFirstShown(w, 5), want) << to;
  }
  TextAppend(w, 5, "p4");
  EXPECT_EQ(TextFirstShown(w, 5), 2);
  CtlSetRect(w, 3, Rect{5, 6, 70, 80});
  EXPECT_EQ(CtlGetRect(w, 3), (Rect{5, 6, 70, 80}));
}

TEST_F(KitTest, TimersRunOnTheVirtualClock) {
  const Window w = MakeWindow();
  const int t = TimerCreate(w, 1000);
  h->Advance(2999);
  EXPECT_EQ(std::count(log.begin(), log.end(), "6:" + std::to_string(t)), 2);
  TimerKill(t);
  h->Advance(5000);
  EXPECT_EQ(std::count(log.begin(), log.end(), "6:" + std::to_string(t)), 2);
  TimerCreate(w, 10);
  WinDestroy(w);  // a window's timers go with it
  EXPECT_EQ(h->liveTimers(), 0);
}

TEST_F(KitTest, ModalDialogsAndBoxes) {
  std::string seen;
  h->OnModal(7, [&](Window d) {
    seen = CtlGetText(d, 2);
    h->Click(d, 1);
    WinDestroy(d);
  });
  h->QueueAnswer(3);
  WindowRes res{.id = 7, .kind = WinKind::kModal, .controls = {{1, Ctl::kButton, "OK", {}}, {2, Ctl::kStatic, "hi", {}}}};
  int answer = 0;
  EXPECT_EQ(DialogRun(res, kNoWindow, [&](Window, const Event& e) {
              if (e.type == Ev::kControl) answer = QuestionBox("Cap", "Sure?", "Yes", "No", "Cancel");
              return true;
            }), 0);
  EXPECT_EQ(seen, "hi");
  EXPECT_EQ(answer, 3);
  // Without a script the dialog is closed, and gone, when DialogRun returns.
  EXPECT_EQ(DialogRun(res, kNoWindow, [](Window, const Event&) { return true; }), 0);
  EXPECT_EQ(h->modals(), (std::vector<int>{7, 7}));
  ASSERT_EQ(h->boxes().size(), 1u);
  EXPECT_EQ(h->boxes()[0].buttons, (std::vector<std::string>{"Yes", "No", "Cancel"}));
}

TEST_F(KitTest, HelpFiles) {
  Write("help.html", "<!DOCTYPE html>\n<html><body><a name=\"About\"></a></body></html>\n");
  Write("plain.txt", "not html\n");
  std::filesystem::create_directory(Path("dir"));
  struct {
    const char* path;
    HelpOpenResult want;
  } const cases[] = {{"missing.html", HelpOpenResult::kUnreadable},
                     {"dir", HelpOpenResult::kNotAFile},
                     {"plain.txt", HelpOpenResult::kNotHelp},
                     {"help.html", HelpOpenResult::kOpen}};
  for (const auto& c : cases) EXPECT_EQ(HelpOpen(Path(c.path)), c.want) << c.path;
  HelpShowTopic("About");
  ASSERT_EQ(h->helpShown().size(), 1u);
  EXPECT_EQ(h->helpShown()[0].second, "About");
}

TEST_F(KitTest, BmpPicturesMadeByImageMagick) {
  struct {
    const char* args;  // ImageMagick's picture and format
    int width, height;
    std::uint8_t r, g, b;  // the top-left pixel
  } const cases[] = {
      {"-size 7x5 xc:#102030 -depth 8 BMP3:", 7, 5, 0x10, 0x20, 0x30},
      {"-size 9x4 xc:#ff0000 -type palette BMP3:", 9, 4, 0xff, 0, 0},
      {"-size 3x3 xc:#00ff00 -type truecolormatte BMP:", 3, 3, 0, 0xff, 0},
      {"-size 12x6 xc:black -type bilevel BMP3:", 12, 6, 0, 0, 0},
      {"-size 40x20 gradient:#800000-#0000ff -colors 200 -compress rle BMP3:", 40, 20, 0x80, 0, 0},
      {"-size 33x7 xc:#00ffff -colors 16 -type palette -compress rle BMP3:", 33, 7, 0, 0xff, 0xff},
  };
  for (const auto& c : cases) {
    const std::string file = Path("p.bmp");
    ASSERT_EQ(std::system(("convert " + std::string(c.args) + file + " 2>/dev/null").c_str()), 0) << c.args;
    auto p = PictureReadBmp(file);
    ASSERT_TRUE(p) << c.args;
    EXPECT_EQ(p->width, c.width) << c.args;
    EXPECT_EQ(p->height, c.height) << c.args;
    EXPECT_EQ((std::vector<int>{p->rgb[0], p->rgb[1], p->rgb[2]}), (std::vector<int>{c.r, c.g, c.b})) << c.args;
  }
  EXPECT_FALSE(PictureDecodeBmp("BM\x10\0\0\0"));
  EXPECT_FALSE(PictureReadBmp(Path("none.bmp")));
}

}  // namespace

namespace {

TEST_F(KitTest, TheApplicationsEndClosesEveryWindow) {
  kit::AppConfig config{.baseName = "t", .appName = "App", .taskHandler = [](Window, const Event&) { return true; }};
  std::string failure;
  ASSERT_TRUE(AppRun(config, failure));
  const Window loose = MakeWindow();  // a top-level window of no parent
  WinDestroy(TaskWindow());
  EXPECT_TRUE(AppEnded());
  EXPECT_FALSE(WinExists(loose));
  EXPECT_EQ(log.back(), "1:0");  // it had its destroy event
}

}  // namespace
