// The kit's keyboard and layout through its headless backend: the keys of question boxes,
// mnemonics, the window the task window's menus act on, help requests from any window,
// the widening of controls whose labels do not fit, and a list's heading placed over its
// columns.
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

// A heading label over a fixed-pitch list: its text from "Status" on begins over the list's
// column, in the dialogs' face at the largest size up to the list's at which the text
// before it fits left of the column; when none does, the smallest size at the window's edge.
TEST_F(KitKeysTest, AHeadingStandsOverItsListsColumn) {
  const std::string text = "Instance name / Collector directory              Status / File list";
  const std::size_t at = text.find("Status");
  struct Case {
    int listLeft, column;
    bool fits;
  } cases[] = {{5, 32, true}, {5, 60, true}, {40, 32, true}, {5, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("list at " + std::to_string(c.listLeft) + ", column " + std::to_string(c.column));
    const WindowRes res{.id = 1, .kind = WinKind::kDocument, .title = "S", .rect = {0, 0, 900, 300},
                        .controls = {{1, Ctl::kStatic, text, {5, 5, 600, 20}},
                                     {2, Ctl::kListBox, "", {c.listLeft, 30, 700, 250}}}};
    const Window w = Make(res);
    WinSetFont(w, FixedFont());
    HeadingOverColumn(w, 1, 2, at, c.column);
    const Font font = CtlGetFont(w, 1);
    const Rect r = CtlGetRect(w, 1);
    EXPECT_EQ(font.family, "system");
    EXPECT_LE(font.size, FixedFont().size);
    // The list's lines begin 5 pixels inside it, a label's text 3 inside its box.
    const int columnX = c.listLeft + 5 + TextWidth(std::string(static_cast<std::size_t>(c.column), ' '), FixedFont());
    const int fitsAt = columnX - 3 - TextWidth(text.substr(0, at), font);
    if (c.fits) {
      EXPECT_EQ(r.left, fitsAt);
      EXPECT_GE(r.left, 0);
      // One size larger (up to the list's) would not fit.
      if (font.size < FixedFont().size) {
        EXPECT_LT(columnX - 3 - TextWidth(text.substr(0, at), Font{"system", 0, font.size + 1}), 0);
      }
    } else {
      EXPECT_EQ(r.left, 0);
      EXPECT_LT(fitsAt, 0);
    }
    EXPECT_EQ(LayoutProblems(w), std::vector<std::string>{});
    WinDestroy(w);
  }
}

}  // namespace
