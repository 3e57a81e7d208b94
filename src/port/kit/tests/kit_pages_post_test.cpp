// Tab pages, the save-file dialog and events posted from other threads, on the headless
// backend.
#include <gtest/gtest.h>

#include <thread>

#include "port/kit/tests/headless_fixture.h"

namespace {

using kit::Ctl;
using kit::Ev;

// No entry gives kOnAll a page number, while kFirst has 1 and kSecond and kSecondToo have 2.
constexpr int kTabs = 10, kOnAll = 11, kFirst = 12, kSecond = 13, kSecondToo = 14;

// The last field of a control is its page, counted from 1, while TabSelect counts from 0:
// selecting tab 0 shows the controls of page 1.
kit::WindowRes PagedDialog() {
  kit::WindowRes res{.id = 1, .kind = kit::WinKind::kDialog, .title = "Paged", .rect = {-1, -1, 300, 200}};
  // kFirst and kSecond have the same rectangle on different pages, and both lie inside the frame
  // of kTabs. The layout check further down relies on this overlap.
  res.controls = {
      {kTabs, Ctl::kTabs, "", {5, 5, 290, 160}},
      {kOnAll, Ctl::kButton, "OK", {5, 170, 80, 24}},
      {kFirst, Ctl::kCheckBox, "First", {15, 40, 120, 20}, 1},
      {kSecond, Ctl::kEdit, "", {15, 40, 120, 20}, 2},
      {kSecondToo, Ctl::kButton, "Go", {15, 70, 80, 24}, 2},
  };
  return res;
}

class KitPages : public HeadlessKitTest {};

TEST_F(KitPages, TabsShowTheirPagesControls) {
  std::vector<int> controlEvents;
  const kit::Window w = kit::WinCreate(PagedDialog(), kit::kNoWindow, [&](kit::Window, const kit::Event& e) {
    if (e.type == Ev::kControl) controlEvents.push_back(e.id);
    return true;
  });
  kit::TabSetPages(w, kTabs, {"General", "Options"});
  EXPECT_EQ(kit::TabPages(w, kTabs), (std::vector<std::string>{"General", "Options"}));
  // The cases run in order on one window, so each starts from the selection the last one left.
  // Selecting 5 expects 1 because the case before it chose tab 1.
  struct {
    int select;
    bool byUser;
    int selected;
    bool first, second, secondToo;
  } cases[] = {
      {0, false, 0, true, false, false},
      {1, true, 1, false, true, true},
      {5, true, 1, false, true, true},  // no such tab: nothing changes
      {0, true, 0, true, false, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    controlEvents.clear();
    // A tab picked by the user sends a kControl event with the tab control's id; one set through
    // TabSelect sends none.
    if (cases[i].byUser) h->SelectTab(w, kTabs, cases[i].select);
    else kit::TabSelect(w, kTabs, cases[i].select);
    EXPECT_EQ(kit::TabSelected(w, kTabs), cases[i].selected) << "case " << i;
    EXPECT_TRUE(kit::CtlVisible(w, kOnAll)) << "case " << i;
    EXPECT_EQ(kit::CtlVisible(w, kFirst), cases[i].first) << "case " << i;
    EXPECT_EQ(kit::CtlVisible(w, kSecond), cases[i].second) << "case " << i;
    EXPECT_EQ(kit::CtlVisible(w, kSecondToo), cases[i].secondToo) << "case " << i;
    // With two pages, a user's choice below 2 is a real change here; choosing 5 must stay silent.
    const bool changed = cases[i].byUser && cases[i].select < 2;
    EXPECT_EQ(controlEvents, changed ? std::vector<int>{kTabs} : std::vector<int>{}) << "case " << i;
  }
  // A control off its page takes no clicks; the layout check does not count the pages'
  // controls that overlap, nor the tab control that frames them.
  controlEvents.clear();
  // The last case left tab 0 selected, so this button of page 2 is hidden.
  h->Click(w, kSecondToo);
  EXPECT_TRUE(controlEvents.empty());
  // The streamed message is evaluated only on failure, when the list has an element 0 to print.
  EXPECT_TRUE(kit::LayoutProblems(w).empty()) << kit::LayoutProblems(w)[0];
  // Fewer pages: the selection stays on one that is there.
  h->SelectTab(w, kTabs, 1);
  // Index 1 is past the end of a one-page list, so the selection has to fall back to 0.
  kit::TabSetPages(w, kTabs, {"General"});
  EXPECT_EQ(kit::TabSelected(w, kTabs), 0);
  EXPECT_TRUE(kit::CtlVisible(w, kFirst));
}

TEST_F(KitPages, SaveDialogExtensionAndReplacing) {
  Write("taken.DAT", "old");
  Write("other.txt", "old");
  const std::string d = Path("");
  const std::vector<kit::FileFilter> filters{{"All files", "*.*"}};
  // "taken" gets the default extension and so meets the existing taken.DAT, which brings up the
  // replace question. "other.txt" keeps its own extension and meets a file too. Each answer of 2
  // opens the dialog again: two refusals make three dialogs.
  struct {
    // An empty answer is a cancelled dialog, which ends the call with no choice.
    std::vector<std::optional<kit::FileChoice>> answers;
    std::vector<int> questions;  // the replace question's answers (1 yes, 2 no)
    std::optional<std::string> chosen;
    int dialogs;
  } cases[] = {
      {{kit::FileChoice{d, "new"}}, {}, "new.DAT", 1},
      {{kit::FileChoice{d, "new.pdf"}}, {}, "new.pdf", 1},
      {{kit::FileChoice{d, "taken"}}, {1}, "taken.DAT", 1},
      {{kit::FileChoice{d, "taken"}, kit::FileChoice{d, "other.txt"}, kit::FileChoice{d, "fresh"}}, {2, 2}, "fresh.DAT", 3},
      {{kit::FileChoice{d, "taken"}, std::nullopt}, {2}, std::nullopt, 2},
      {{std::nullopt}, {}, std::nullopt, 1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    h->ClearRecords();
    // Dialogs and questions are answered from these queues while FileSaveDialog runs, so they are
    // filled before the call.
    for (const auto& a : cases[i].answers) h->QueueFileSave(a);
    for (int q : cases[i].questions) h->QueueAnswer(q);
    auto got = kit::FileSaveDialog("Save preview file", d, "report.pdf", filters, "DAT");
    EXPECT_EQ(got ? std::optional<std::string>(got->name) : std::nullopt, cases[i].chosen) << "case " << i;
    // Stops the test on a wrong count, since the next lines read element 0.
    ASSERT_EQ(h->fileOpens().size(), static_cast<std::size_t>(cases[i].dialogs)) << "case " << i;
    EXPECT_TRUE(h->fileOpens()[0].save) << "case " << i;
    EXPECT_EQ(h->fileOpens()[0].name, "report.pdf") << "case " << i;
    EXPECT_EQ(h->fileOpens()[0].filters, filters) << "case " << i;
    EXPECT_EQ(h->boxes().size(), cases[i].questions.size()) << "case " << i;
  }
}

TEST_F(KitPages, PostedEventsArriveInOrderOnTheWindowThread) {
  std::vector<std::pair<int, int>> got;
  const std::thread::id self = std::this_thread::get_id();
  bool sameThread = true;
  const kit::Window w = kit::WinCreate(PagedDialog(), kit::kNoWindow, [&](kit::Window, const kit::Event& e) {
    if (e.type == Ev::kPosted) {
      // The position carries the posting order, which is checked at the end.
      got.emplace_back(e.id, e.position);
      sameThread = sameThread && std::this_thread::get_id() == self;
    }
    return true;
  });
  const kit::Window gone = kit::WinCreate(PagedDialog(), kit::kNoWindow, [&](kit::Window, const kit::Event& e) {
    // A delivery to this window would add an entry and spoil both the count and the order.
    if (e.type == Ev::kPosted) got.emplace_back(-1, -1);
    return true;
  });
  std::thread poster([&] {
    // Positions 0, 10, 20, 30 and 40 go to the window that is destroyed, the other 45 to w.
    for (int i = 0; i < 50; ++i) kit::PostEvent(i % 10 == 0 ? gone : w, kit::Event{.id = 1126, .position = i});
  });
  // Destroyed while the thread may still be posting, so its events can be posted before or after
  // it goes. None has been delivered yet, as delivery starts below.
  kit::WinDestroy(gone);
  poster.join();
  int delivered = 0;
  // The count includes dropped events, hence 50 delivered but 45 received. The limit on tries ends
  // the loop if some never come.
  for (int tries = 0; tries < 20 && delivered < 50; ++tries) delivered += h->DeliverPostedWaiting(100);
  EXPECT_EQ(delivered, 50);
  ASSERT_EQ(got.size(), 45u);  // those for the window that went are dropped
  // Strictly rising positions rule out duplicates as well as reordering.
  for (std::size_t i = 1; i < got.size(); ++i) EXPECT_LT(got[i - 1].second, got[i].second);
  // Position 0 went to the destroyed window, so 1 is the first to arrive.
  EXPECT_EQ(got[0], (std::pair<int, int>{1126, 1}));
  EXPECT_TRUE(sameThread);
  // Nothing waits: a wait gives up after its time.
  EXPECT_EQ(h->DeliverPostedWaiting(10), 0);
}

}  // namespace
