// The kit's keyboard and layout through its headless backend: the keys of question boxes,
// mnemonics, the window the task window's menus act on, help requests from any window,
// and the widening of controls whose labels do not fit.
#include "port/kit/tests/headless_fixture.h"

namespace {

using namespace kit;

class KitKeysTest : public HeadlessKitTest {
 protected:
  Window Make(const WindowRes& res, Window parent = kNoWindow) {
    return WinCreate(res, parent, [this](Window w, const Event& e) {
      if (e.type == Ev::kControl) clicks.push_back(e.id);
      if (e.type == Ev::kHelp) helps.push_back({e.source, e.id});
      if (e.type == Ev::kClose) WinDestroy(w);
      return true;
    });
  }
  std::vector<int> clicks;
  std::vector<std::pair<Window, int>> helps;
};

TEST_F(KitKeysTest, ReturnTakesTheFirstButtonAndEscapeTheLast) {
  struct Case {
    std::vector<std::string> buttons;
    Headless::BoxKey key;
    int answer;
  };
  const Case cases[] = {
      {{"&Save", "&Discard", "Cancel"}, Headless::BoxKey::kReturn, 1},
      {{"&Save", "&Discard", "Cancel"}, Headless::BoxKey::kEscape, 3},
      {{"&Delete", "Cancel"}, Headless::BoxKey::kReturn, 1},
      {{"&Delete", "Cancel"}, Headless::BoxKey::kEscape, 2},
      {{"OK"}, Headless::BoxKey::kEscape, 1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    h->QueueKey(c.key);
    const std::string b2 = c.buttons.size() > 1 ? c.buttons[1] : "", b3 = c.buttons.size() > 2 ? c.buttons[2] : "";
    EXPECT_EQ(QuestionBox("Cap", "Sure?", c.buttons[0], b2, b3), c.answer) << i;
    EXPECT_EQ(h->boxes().back().buttons, c.buttons) << i;
  }
}

TEST_F(KitKeysTest, MnemonicsPressButtonsAndMoveFromLabelsToTheirFields) {
  EXPECT_EQ(LabelShown("Dri&ves:"), "Drives:");
  EXPECT_EQ(LabelShown("R&&D &Job"), "R&D Job");
  EXPECT_EQ(LabelMnemonic("O&utput file:"), 'u');
  EXPECT_EQ(LabelMnemonic("R&&D"), 0);
  EXPECT_EQ(LabelMnemonic("Plain"), 0);
  const WindowRes res{.id = 1, .kind = WinKind::kDialog, .title = "T", .rect = {0, 0, 400, 200},
                      .controls = {{10, Ctl::kStatic, "&Program name:", {10, 10, 120, 20}},
                                   {11, Ctl::kEdit, "", {140, 10, 200, 24}},
                                   {12, Ctl::kStatic, "&Comments:", {10, 40, 120, 20}},
                                   {13, Ctl::kEdit, "", {140, 40, 200, 24}},
                                   {14, Ctl::kButton, "&Close", {10, 80, 100, 28}},
                                   {15, Ctl::kButton, "Add &Task...", {120, 80, 120, 28}}}};
  const Window w = Make(res);
  EXPECT_TRUE(h->Mnemonic(w, 'C'));  // the label comes first in the window's order
  EXPECT_EQ(CtlFocused(w), 13);
  EXPECT_TRUE(h->Mnemonic(w, 'p'));
  EXPECT_EQ(CtlFocused(w), 11);
  EXPECT_TRUE(h->Mnemonic(w, 't'));
  EXPECT_EQ(clicks, (std::vector<int>{15}));
  CtlEnable(w, 15, false);
  EXPECT_FALSE(h->Mnemonic(w, 't'));
  EXPECT_FALSE(h->Mnemonic(w, 'z'));
  EXPECT_EQ(clicks, (std::vector<int>{15}));
  EXPECT_EQ(CtlGetText(w, 11), "");  // nothing was typed
}

TEST_F(KitKeysTest, TheTaskWindowsMenusActOnTheWindowUsedLast) {
  std::string failure;
  ASSERT_TRUE(AppRun(AppConfig{.baseName = "t", .appName = "Task", .taskHandler = [](Window, const Event&) { return true; }},
                     failure));
  EXPECT_EQ(WinLastActive(), kNoWindow);
  const WindowRes res{.id = 1, .kind = WinKind::kDocument, .title = "List", .rect = {0, 0, 200, 100}};
  const Window list = Make(res);
  const Window viewer = Make(res);
  EXPECT_EQ(WinLastActive(), viewer);
  h->Focus(list);
  EXPECT_EQ(WinLastActive(), list);
  // Choosing a menu gives the task window the focus; the window used last stays.
  h->Focus(TaskWindow());
  EXPECT_EQ(WinFocused(), TaskWindow());
  EXPECT_EQ(WinLastActive(), list);
  WinDestroy(list);
  EXPECT_EQ(WinLastActive(), kNoWindow);
}

TEST_F(KitKeysTest, HelpFromAnyWindowNamesItsSource) {
  const WindowRes res{.id = 1, .kind = WinKind::kDocument, .title = "A", .rect = {0, 0, 200, 100},
                      .controls = {{5, Ctl::kEdit, "", {10, 10, 100, 24}}}};
  const Window w = Make(res);
  h->Help(w, 5);
  ASSERT_EQ(helps.size(), 1u);
  EXPECT_EQ(helps[0], (std::pair<Window, int>{w, 5}));
}

TEST_F(KitKeysTest, ControlsWidenToTheirLabelsAndWhatStandsRightMovesOver) {
  // A label column of 150 pixels that one label overflows, a field and a button column to
  // its right, a button whose text overflows it, and a check box.
  const WindowRes res{.id = 1, .kind = WinKind::kModal, .title = "D", .rect = {0, 0, 590, 150},
                      .controls = {{1, Ctl::kStatic, "&Job name:", {10, 15, 150, 20}},
                                   {2, Ctl::kEdit, "", {165, 12, 300, 24}},
                                   {3, Ctl::kStatic, "&Managed memory (bytes) of the printer:", {10, 45, 150, 20}},
                                   {4, Ctl::kEdit, "", {165, 42, 120, 24}},
                                   {5, Ctl::kButton, "Add &Managed Memory...", {300, 42, 115, 24}},
                                   {6, Ctl::kDefaultButton, "OK", {490, 15, 85, 28}},
                                   {7, Ctl::kButton, "Cancel", {490, 50, 85, 28}},
                                   {8, Ctl::kCheckBox, "Save &backup files", {10, 80, 60, 24}}}};
  const Window w = Make(res);
  EXPECT_EQ(LayoutProblems(w), std::vector<std::string>{});
  // The label column is one width; the fields and buttons kept their order and gaps.
  EXPECT_EQ(CtlGetRect(w, 1).width, CtlGetRect(w, 3).width);
  EXPECT_GE(LabelRoom(Ctl::kStatic, CtlGetRect(w, 3)), TextWidth("Managed memory (bytes) of the printer:"));
  EXPECT_EQ(CtlGetRect(w, 2).left - (CtlGetRect(w, 1).left + CtlGetRect(w, 1).width), 5);
  EXPECT_EQ(CtlGetRect(w, 6).left, CtlGetRect(w, 7).left);
  EXPECT_GT(WinGetRect(w).width, 590);
  // Made without the widening, the same controls overlap and are clipped.
  const WindowRes raw{.id = 2, .kind = WinKind::kDialog, .title = "R", .rect = {0, 0, 590, 150},
                      .controls = {{5, Ctl::kButton, "", {300, 42, 115, 24}}, {6, Ctl::kEdit, "", {165, 42, 140, 24}}}};
  const Window r = Make(raw);
  CtlSetText(r, 5, "Add &Managed Memory...");
  const auto problems = LayoutProblems(r);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0], "control 5 \"Add Managed Memory...\" needs 172 pixels, has 103");
  EXPECT_EQ(problems[1], "control 5 \"Add Managed Memory...\" overlaps control 6");
}

}  // namespace
