// Menu item states: each window with a menu bar keeps its own; a window without one acts
// on the task window's.
#include "port/kit/backend.h"

namespace kit {

namespace {

// A handle FindWindow does not know gives null at once; the task window stands in only for a
// window that exists with menuBar 0.
WindowState* MenuOwner(Window w) {
  WindowState* ws = FindWindow(w);
  if (ws && ws->res.menuBar == 0) ws = FindWindow(TaskWindow());
  return ws;
}

}  // namespace

void MenuEnable(Window w, int command, bool enabled) {
  WindowState* ws = MenuOwner(w);
  if (!ws) return;
  auto it = ws->menuEnabled.find(command);
  // Commands without an entry are ignored, not added, and setting the state an item already has
  // does not reach the backend.
  if (it == ws->menuEnabled.end() || it->second == enabled) return;
  it->second = enabled;
  CurrentBackend()->MenuChanged(*ws);
}

bool MenuEnabled(Window w, int command) {
  WindowState* ws = MenuOwner(w);
  if (!ws) return false;
  auto it = ws->menuEnabled.find(command);
  // An unknown command reads as disabled.
  return it != ws->menuEnabled.end() && it->second;
}

void MenuSetText(Window w, int command, std::string_view text) {
  WindowState* ws = MenuOwner(w);
  if (!ws) return;
  auto it = ws->menuText.find(command);
  // As in MenuEnable, no entry is created here, but an equal text still notifies the backend.
  if (it == ws->menuText.end()) return;
  it->second = std::string(text);
  CurrentBackend()->MenuChanged(*ws);
}

std::string MenuText(Window w, int command) {
  WindowState* ws = MenuOwner(w);
  if (!ws) return {};
  auto it = ws->menuText.find(command);
  return it == ws->menuText.end() ? std::string() : it->second;
}

std::vector<int> MenuCommands(Window w) {
  std::vector<int> out;
  // Disabled commands are listed too, since the state is not looked at.
  if (WindowState* ws = MenuOwner(w))
    for (const auto& [id, on] : ws->menuEnabled) out.push_back(id);
  return out;
}

}  // namespace kit
