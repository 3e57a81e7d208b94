/*
 * Shows a text file in a window's text control and keeps a separate scroll bar in step with it.
 * The control holds either all the wrapped rows or, once a file reaches kLogPagedLines, one block
 * of its lines, while the bar then spans the whole file. Scrolling by the bar or by the control
 * ends the same way: PanePage may move the block, then PaneSyncBar recomputes the bar from the
 * result. Panes sit in one map keyed by window, so handlers find theirs from the window alone.
 */
#include "qvserver/qvcntrl/text_pane.h"

#include <algorithm>
#include <map>

#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/monitor.h"
#include "qvserver/qvcntrl/msgbox.h"

namespace {

// The height of a row of the viewer's font, for the bar's page.
constexpr int kRowHeight = 14;

// Map nodes don't move, so a reference from PaneOf survives other windows coming and going, until
// its own entry is erased.
std::map<kit::Window, TextPane> g_panes;

std::vector<std::string> BlockLines(const LogPager& pager) { return {pager.block().begin(), pager.block().end()}; }

// top counts from the start of the block, not of the file.
void ShowBlock(kit::Window w, const TextPane& pane, long top) {
  kit::TextSetParagraphs(w, pane.text, BlockLines(*pane.pager));
  kit::TextShow(w, pane.text, static_cast<int>(top));
}

// A view 100 high gives 100 / 14 = 7 rows; one lower than 14 still gives 1, so a page step always
// moves.
int RowsShown(kit::Window w, const TextPane& pane) { return std::max(1, kit::CtlGetRect(w, pane.text).height / kRowHeight); }

void FileUnreadable(const TextPane& pane, const std::string& file) {
  MsgWarnArgs(kMsgFileNotOpened, PathShortened(pane.pager ? pane.pager->index().file : file));
}

}  // namespace

TextPane& PaneOf(kit::Window w, int text, int vbar) {
  TextPane& pane = g_panes[w];
  // A text id of 0 marks a fresh entry, so the callback is registered once and later calls keep
  // the first ids.
  if (pane.text == 0) {
    pane.text = text;
    pane.vbar = vbar;
    // Looks the pane up again instead of capturing it, so a scroll arriving after PaneForget finds
    // nothing.
    kit::TextSetScrollCallback(w, text, [](kit::Window win, int, int) {
      if (TextPane* p = FindPane(win)) {
        PanePage(win, *p);
        PaneSyncBar(win, *p);
      }
    });
  }
  return pane;
}

TextPane* FindPane(kit::Window w) {
  auto it = g_panes.find(w);
  return it == g_panes.end() ? nullptr : &it->second;
}

void PaneForget(kit::Window w) { g_panes.erase(w); }

bool PaneLoad(kit::Window w, TextPane& pane, const std::string& file, int wrap, int indent) {
  // Dropped first, since FileUnreadable would otherwise name the previous file.
  pane.pager.reset();
  LogIndex index{file, 0, {}};
  if (!IndexLogLines(index)) {
    FileUnreadable(pane, file);
    return false;
  }
  kit::TextSetParagraphs(w, pane.text, {});
  // Paged lines are not wrapped: PaneTopLine relies on one row per file line.
  if (index.lines >= kLogPagedLines) {
    pane.pager.emplace(std::move(index));
    if (!pane.pager->ShowPage(std::max(0L, pane.pager->index().lines - kLogPageLines))) {
      FileUnreadable(pane, file);
      pane.pager.reset();
      return false;
    }
    ShowBlock(w, pane, static_cast<long>(pane.pager->block().size()) - 1);
  } else {
    LogFile f(std::fopen(file.c_str(), "rb"));
    if (!f) {
      FileUnreadable(pane, file);
      return false;
    }
    std::vector<std::string> rows;
    std::string line;
    while (ReadLogLine(f.get(), line))
      for (std::string& row : WrapLogLine(line, wrap, indent)) rows.push_back(std::move(row));
    kit::TextSetParagraphs(w, pane.text, rows);
    kit::TextShow(w, pane.text, static_cast<int>(rows.size()) - 1);
  }
  PaneSyncBar(w, pane);
  return true;
}

void PanePage(kit::Window w, TextPane& pane) {
  if (!pane.pager || pane.paging) return;
  // Replacing the text below may scroll the control and re-enter through its callback; the flag
  // turns that call away.
  pane.paging = true;
  long visible = kit::TextFirstShown(w, pane.text);
  const long first = pane.pager->first(), last = pane.pager->last();
  if (!pane.pager->Page(visible)) FileUnreadable(pane, {});
  else if (pane.pager->first() != first || pane.pager->last() != last) ShowBlock(w, pane, visible);
  pane.paging = false;
}

long PaneTopLine(kit::Window w, const TextPane& pane) {
  const long shown = kit::TextFirstShown(w, pane.text);
  return pane.pager ? pane.pager->first() + shown : shown;
}

void PaneSyncBar(kit::Window w, TextPane& pane) {
  const long end = pane.pager ? pane.pager->index().lines : static_cast<long>(kit::TextParagraphs(w, pane.text).size());
  kit::ScrollSetRange(w, pane.vbar, 0, static_cast<int>(std::min<long>(end, 0x7fffffff)), RowsShown(w, pane));
  kit::ScrollSetPos(w, pane.vbar, static_cast<int>(PaneTopLine(w, pane)));
}

void PaneScroll(kit::Window w, TextPane& pane, const kit::Event& e) {
  const int first = kit::TextFirstShown(w, pane.text);
  const int page = RowsShown(w, pane);
  switch (e.scroll) {
    case kit::Scroll::kLineDown: kit::TextShow(w, pane.text, first + 1); break;
    case kit::Scroll::kLineUp: kit::TextShow(w, pane.text, first - 1); break;
    case kit::Scroll::kPageDown: kit::TextShow(w, pane.text, first + page); break;
    case kit::Scroll::kPageUp: kit::TextShow(w, pane.text, first - page); break;
    case kit::Scroll::kThumb:
      if (pane.pager) {
        // In a paged file the thumb position is a file line: the block is reloaded from there and
        // shown from its first row.
        if (pane.pager->ShowPage(e.position)) ShowBlock(w, pane, 0);
        else FileUnreadable(pane, {});
      } else {
        kit::TextShow(w, pane.text, e.position);
      }
      break;
    case kit::Scroll::kNone: break;
  }
  PanePage(w, pane);
  PaneSyncBar(w, pane);
}

void PaneLayout(kit::Window w, TextPane& pane, int leftButton, int rightButton) {
  const kit::Rect client = kit::WinGetRect(w);
  const kit::Rect at = kit::CtlGetRect(w, pane.text);
  const kit::Rect view{at.left, at.top, std::max(1, client.width - 58 - at.left), std::max(1, client.height - 25 - at.top - 30)};
  kit::CtlSetRect(w, pane.text, view);
  kit::CtlSetRect(w, pane.vbar, kit::Rect{view.left + view.width, view.top, 21, view.height});
  const int middle = view.left + view.width / 2;
  const int top = view.top + view.height + 25 - 20;
  for (int id : {leftButton, rightButton}) {
    if (id == 0) continue;
    const kit::Rect b = kit::CtlGetRect(w, id);
    // With the middle at 276 and buttons 80 wide, a pair starts at 184 and 288, a lone left button
    // at 236.
    const int left = rightButton == 0 ? middle - b.width / 2 : id == leftButton ? middle - 12 - b.width : middle + 12;
    kit::CtlSetRect(w, id, kit::Rect{left, top, b.width, b.height});
  }
  PaneSyncBar(w, pane);
}

bool PaneWindowEvent(kit::Window w, const kit::Event& e, int closeButton, int otherButton) {
  TextPane* pane = FindPane(w);
  // The pointer dangles after this on kDestroy; the code below uses it only for kSize and
  // kControl.
  if (e.type == kit::Ev::kDestroy) PaneForget(w);
  if (CloseOrForget(w, e)) return true;
  if (e.type == kit::Ev::kControl && e.id == closeButton) {
    kit::WinDestroy(w);
    return true;
  }
  if (!pane) return false;
  if (e.type == kit::Ev::kSize) PaneLayout(w, *pane, closeButton, otherButton);
  if (e.type == kit::Ev::kControl && e.id == pane->vbar) PaneScroll(w, *pane, e);
  return false;
}
