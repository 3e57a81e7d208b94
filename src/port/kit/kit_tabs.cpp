// Tab controls: the labels of a window's pages and which page is shown. The controls of
// the other pages are kept off the screen (ControlState::offPage), not destroyed.
#include "port/kit/backend.h"

namespace kit {

namespace {

// Shows the controls of the chosen page, hides those of the others.
void ShowPage(Window w, ControlState& tabs) {
  WindowState* ws = FindWindow(w);
  if (!ws) return;
  const int page = tabs.pos + 1;
  for (ControlState& c : ws->controls) {
    if (c.res.page == 0 || &c == &tabs) continue;
    const bool off = c.res.page != page;
    if (off == c.offPage) continue;
    c.offPage = off;
    CurrentBackend()->ControlChanged(*ws, c);
  }
  CurrentBackend()->ControlChanged(*ws, tabs);
}

ControlState* Tabs(Window w, int id) {
  ControlState* c = FindControl(w, id);
  return c && c->res.kind == Ctl::kTabs ? c : nullptr;
}

}  // namespace

void TabSetPages(Window w, int id, const std::vector<std::string>& labels) {
  ControlState* c = Tabs(w, id);
  if (!c) return;
  c->lines = labels;
  c->selected.assign(labels.size(), false);
  c->pos = labels.empty() ? -1 : std::clamp(c->pos, 0, static_cast<int>(labels.size()) - 1);
  ShowPage(w, *c);
}

std::vector<std::string> TabPages(Window w, int id) {
  ControlState* c = Tabs(w, id);
  return c ? c->lines : std::vector<std::string>{};
}

void TabSelect(Window w, int id, int index) {
  ControlState* c = Tabs(w, id);
  if (!c || index < 0 || static_cast<std::size_t>(index) >= c->lines.size()) return;
  c->pos = index;
  ShowPage(w, *c);
}

int TabSelected(Window w, int id) {
  ControlState* c = Tabs(w, id);
  return c && !c->lines.empty() ? c->pos : -1;
}

void UserTabSelect(Window w, int id, int index) {
  ControlState* c = Tabs(w, id);
  if (!c || !c->enabled || index < 0 || static_cast<std::size_t>(index) >= c->lines.size()) return;
  TabSelect(w, id, index);
  SendEvent(w, Event{.type = Ev::kControl, .id = id});
}

}  // namespace kit
