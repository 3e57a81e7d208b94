// The kit's application, windows, focus and timers, and the events the user's actions
// become.
#include <map>

#include "port/kit/backend.h"

namespace kit {

namespace {

// Belongs to one window: UserTimer sends the tick there, and WinDestroy stops the timer along with
// the window.
struct Timer {
  Window window;
  int intervalMs;
};

struct Kit {
  std::unique_ptr<Backend> backend;
  // Each state has its own allocation, so a pointer from FindWindow stays good while other windows
  // come and go, until its own entry is erased.
  std::map<Window, std::unique_ptr<WindowState>> windows;
  std::map<int, Timer> timers;
  // Numbers are not reused before KitReset, so an old handle finds nothing rather than a newer
  // window.
  Window next = 1;
  // Starts at 1 because TimerCreate returns 0 for failure.
  int nextTimer = 1;
  Window task = kNoWindow;
  Window focused = kNoWindow;
  Window lastActive = kNoWindow;  // the last window other than the task window to have the focus
  bool ended = false;
  std::string baseName;
  std::vector<MenuBarRes> menuBars;
};

Kit& K() {
  static Kit kit;
  return kit;
}

void AddMenuState(WindowState& w, const std::vector<MenuItemRes>& items) {
  for (const MenuItemRes& item : items) {
    // An item with id 0 gets no state of its own, but its submenu is still walked below.
    if (item.id != 0) {
      w.menuEnabled[item.id] = true;
      w.menuText[item.id] = item.text;
    }
    AddMenuState(w, item.items);
  }
}

// The common path of AppRun, WinCreate and DialogRun. It needs a backend, which they check first,
// and it sends no event: kCreate is left to the caller, once the window is stored and realized.
Window MakeWindow(const WindowRes& res, Window parent, Handler handler, long data) {
  auto w = std::make_unique<WindowState>();
  w->id = K().next++;
  w->res = res;
  w->parent = parent;
  w->handler = std::move(handler);
  w->data = data;
  FitLayout(w->res);
  // One negative coordinate is enough to centre the window both ways. It comes after FitLayout so
  // that it uses the fitted size: 400 by 300 on a screen of 1000 by 800 lands at 300, 250.
  if (w->res.rect.left < 0 || w->res.rect.top < 0) {
    const Rect screen = K().backend->Screen();
    w->res.rect.left = (screen.width - w->res.rect.width) / 2;
    w->res.rect.top = (screen.height - w->res.rect.height) / 2;
  }
  for (const ControlRes& c : w->res.controls) {
    ControlState cs;
    cs.res = c;
    // These list kinds start with empty text; a list button gets its text when a line is selected.
    if (c.kind != Ctl::kListBox && c.kind != Ctl::kListBoxMulti && c.kind != Ctl::kListButton) cs.text = c.text;
    w->controls.push_back(std::move(cs));
  }
  if (const MenuBarRes* bar = FindMenuBar(w->res.menuBar)) AddMenuState(*w, bar->menus);
  const Window id = w->id;
  WindowState& ref = *w;
  // Stored before Realize, so a backend that calls back with the id finds the window. The move
  // empties w, which is why id and ref are taken first.
  K().windows.emplace(id, std::move(w));
  K().backend->Realize(ref);
  // A plain window takes no focus when made. The task window does, but is kept out of lastActive.
  if (res.kind != WinKind::kPlain) K().focused = id;
  if (res.kind != WinKind::kPlain && res.kind != WinKind::kTask) K().lastActive = id;
  return id;
}

}  // namespace

// The first match wins if an id occurs twice. The pointer goes into the controls vector and lasts
// only as long as that vector is not resized.
ControlState* WindowState::Find(int controlId) {
  for (ControlState& c : controls)
    if (c.res.id == controlId) return &c;
  return nullptr;
}

Font FixedFont() { return Font{"fixed", 0, 10}; }

void SetBackend(std::unique_ptr<Backend> backend) {
  K().backend = std::move(backend);
  // Passes a plain pointer while Kit keeps the ownership, so KitReset must take it back before it
  // frees the backend.
  SetPostBackend(K().backend.get());
}

Backend* CurrentBackend() { return K().backend.get(); }

void KitReset() {
  // Goes first, as hiding the help needs the backend that is freed at the end. The windows are
  // then dropped without kDestroy events.
  HelpClose();
  Kit& k = K();
  k.windows.clear();
  k.timers.clear();
  k.next = 1;
  k.nextTimer = 1;
  k.task = k.focused = k.lastActive = kNoWindow;
  k.ended = false;
  k.menuBars.clear();
  SetPostBackend(nullptr);
  k.backend.reset();
}

const MenuBarRes* FindMenuBar(int id) {
  for (const MenuBarRes& bar : K().menuBars)
    if (bar.id == id) return &bar;
  return nullptr;
}

WindowState* FindWindow(Window w) {
  auto it = K().windows.find(w);
  return it == K().windows.end() ? nullptr : it->second.get();
}

ControlState* FindControl(Window w, int id) {
  WindowState* ws = FindWindow(w);
  return ws ? ws->Find(id) : nullptr;
}

// Returns the handler's answer, or false when the window or its handler is missing. The window may
// be gone afterwards, so callers look it up again before touching its state.
bool SendEvent(Window w, const Event& e) {
  WindowState* ws = FindWindow(w);
  if (!ws || !ws->handler) return false;
  // The handler may destroy its own window: it runs on a copy.
  Handler h = ws->handler;
  return h(w, e);
}

bool AppRun(const AppConfig& config, std::string& failure) {
  Kit& k = K();
  if (!k.backend) {
    failure = "no windowing backend";
    return false;
  }
  if (!k.backend->Start(failure)) return false;
  k.ended = false;
  k.baseName = config.baseName;
  // Must be set before MakeWindow, which looks up the task window's bar here to fill its menu
  // state.
  k.menuBars = config.menuBars;
  WindowRes res;
  res.kind = WinKind::kTask;
  res.title = config.appName;
  res.rect = config.taskRect;
  res.menuBar = config.menuBar;
  k.task = MakeWindow(res, kNoWindow, config.taskHandler, 0);
  SendEvent(k.task, Event{.type = Ev::kCreate});
  // The kCreate handler may already have called AppQuit, and then the loop is never entered; the
  // run still counts as successful.
  if (!k.ended) k.backend->RunLoop();
  return true;
}

void Pump() {
  if (K().backend) K().backend->Pump();
}

void AppQuit() {
  Kit& k = K();
  if (k.ended) return;
  // Set before the task window is destroyed, so a handler that calls AppQuit again during the
  // teardown returns at once.
  k.ended = true;
  if (k.task != kNoWindow) WinDestroy(k.task);
}

bool AppEnded() { return K().ended; }

Window TaskWindow() { return K().task; }

const std::string& AppBaseName() { return K().baseName; }

Window WinCreate(const WindowRes& res, Window parent, Handler handler, long data) {
  if (!K().backend) return kNoWindow;
  WindowRes r = res;
  // Modal windows come only from DialogRun, which runs their loop, and the task window only from
  // AppRun, so either kind becomes an ordinary dialog here.
  if (r.kind == WinKind::kModal || r.kind == WinKind::kTask) r.kind = WinKind::kDialog;
  const Window w = MakeWindow(r, parent, std::move(handler), data);
  SendEvent(w, Event{.type = Ev::kCreate});
  // The handler may have destroyed the window during kCreate, and the caller then gets kNoWindow
  // instead of a dead handle.
  return WinExists(w) ? w : kNoWindow;
}

// Returns -1 without a backend and 0 otherwise, also when the kCreate handler destroys the window
// and no modal loop runs. The 0 says nothing of the user's choice.
int DialogRun(const WindowRes& res, Window parent, Handler handler, long data) {
  if (!K().backend) return -1;
  WindowRes r = res;
  r.kind = WinKind::kModal;
  const Window w = MakeWindow(r, parent, std::move(handler), data);
  SendEvent(w, Event{.type = Ev::kCreate});
  if (WindowState* ws = FindWindow(w)) K().backend->RunModal(*ws);
  return 0;
}

void WinDestroy(Window w) {
  Kit& k = K();
  WindowState* ws = FindWindow(w);
  if (!ws || ws->destroying) return;
  // Stops a second pass when a kDestroy handler, or a child's, destroys this same window again.
  ws->destroying = true;
  // Children go first, while their parent still exists. WinChildren returns a copy, so the map may
  // shrink during the loop.
  for (Window child : WinChildren(w)) WinDestroy(child);
  // The window is still in the map here, so its handler can read texts and data for the last time.
  SendEvent(w, Event{.type = Ev::kDestroy});
  // Runs after kDestroy, so it also catches a timer which that handler started.
  for (auto it = k.timers.begin(); it != k.timers.end();) {
    if (it->second.window == w) {
      if (k.backend) k.backend->TimerStop(it->first);
      it = k.timers.erase(it);
    } else {
      ++it;
    }
  }
  // The handlers just run may have changed the map, so the earlier pointer is not trusted and the
  // window is looked up anew.
  ws = FindWindow(w);
  if (ws && k.backend) k.backend->Unrealize(*ws);
  const Window parent = ws ? ws->parent : kNoWindow;
  k.windows.erase(w);
  // The focus goes to the parent if it still exists, otherwise to the task window. lastActive
  // never falls back to the task window, only to kNoWindow.
  if (k.focused == w) k.focused = WinExists(parent) ? parent : k.task;
  if (k.lastActive == w) k.lastActive = WinExists(parent) && parent != k.task ? parent : kNoWindow;
  if (w == k.task) {
    k.task = kNoWindow;
    k.focused = kNoWindow;
    k.ended = true;
    // The application's end takes every window still open with it.
    std::vector<Window> open;
    // The ids are collected first because WinDestroy erases from this map. Windows marked
    // destroying are already being taken down further up the call chain, and an id that went with
    // its parent is simply not found.
    for (const auto& [id, state] : k.windows)
      if (!state->destroying) open.push_back(id);
    for (Window other : open) WinDestroy(other);
  }
}

bool WinExists(Window w) { return FindWindow(w) != nullptr; }

long WinGetData(Window w) {
  WindowState* ws = FindWindow(w);
  return ws ? ws->data : 0;
}

void WinSetData(Window w, long data) {
  if (WindowState* ws = FindWindow(w)) ws->data = data;
}

int WinResourceId(Window w) {
  WindowState* ws = FindWindow(w);
  return ws ? ws->res.id : 0;
}

void WinSetTitle(Window w, std::string_view title) {
  if (WindowState* ws = FindWindow(w)) {
    ws->res.title = std::string(title);
    K().backend->WindowChanged(*ws);
  }
}

std::string WinGetTitle(Window w) {
  WindowState* ws = FindWindow(w);
  return ws ? ws->res.title : std::string();
}

void WinShow(Window w, bool shown) {
  if (WindowState* ws = FindWindow(w)) {
    ws->shown = shown;
    // Showing also restores an iconified window; hiding leaves the iconified flag as it was.
    if (shown) ws->iconified = false;
    K().backend->WindowChanged(*ws);
  }
}

void WinEnable(Window w, bool enabled) {
  if (WindowState* ws = FindWindow(w)) {
    ws->enabled = enabled;
    K().backend->WindowChanged(*ws);
  }
}

Rect WinGetRect(Window w) {
  WindowState* ws = FindWindow(w);
  return ws ? ws->res.rect : Rect{};
}

void WinSetFont(Window w, const Font& font) {
  if (WindowState* ws = FindWindow(w)) {
    ws->font = font;
    ws->fontSet = true;
    K().backend->WindowChanged(*ws);
  }
}

Font WinGetFont(Window w) {
  WindowState* ws = FindWindow(w);
  return ws ? ws->font : Font{};
}

// Falls back to the task window when the recorded one is gone, and so gives kNoWindow once the
// task window has gone too.
Window WinFocused() { return WinExists(K().focused) ? K().focused : K().task; }

Window WinLastActive() { return WinExists(K().lastActive) ? K().lastActive : kNoWindow; }

void WinSetFocus(Window w) {
  if (WindowState* ws = FindWindow(w)) {
    K().focused = w;
    if (w != K().task) K().lastActive = w;
    // The null control means the window itself, where CtlSetFocus names a control. No kFocus event
    // is sent from here.
    K().backend->Focus(*ws, nullptr);
  }
}

void WinInvalidate(Window w) {
  if (WindowState* ws = FindWindow(w)) K().backend->Invalidate(*ws);
}

void WinCaptureMouse(Window w) {
  if (WindowState* ws = FindWindow(w)) K().backend->CaptureMouse(*ws);
}

void WinClear(Window w) {
  if (WindowState* ws = FindWindow(w)) K().backend->Clear(*ws);
}

void WinDrawPicture(Window w, const Picture& picture, int x, int y) {
  if (WindowState* ws = FindWindow(w)) K().backend->DrawPicture(*ws, picture, x, y);
}

void WinSetIcon(Window w, const Picture& icon) {
  if (WindowState* ws = FindWindow(w)) {
    ws->icon = icon;
    K().backend->WindowChanged(*ws);
  }
}

void WinIconify(Window w) {
  if (WindowState* ws = FindWindow(w)) {
    ws->iconified = true;
    K().backend->WindowChanged(*ws);
  }
}

bool WinIconified(Window w) {
  WindowState* ws = FindWindow(w);
  return ws && ws->iconified;
}

// Direct children only, in order of creation, as the map is sorted by number. kNoWindow gives an
// empty list although the task window has it as parent.
std::vector<Window> WinChildren(Window parent) {
  std::vector<Window> out;
  for (const auto& [id, ws] : K().windows)
    if (ws->parent == parent && parent != kNoWindow) out.push_back(id);
  return out;
}

int TimerCreate(Window w, int intervalMs) {
  if (!WinExists(w) || intervalMs <= 0) return 0;
  const int id = K().nextTimer++;
  // Recorded before the backend starts the timer, so that even the first tick finds its entry in
  // UserTimer.
  K().timers[id] = Timer{w, intervalMs};
  K().backend->TimerStart(id, intervalMs);
  return id;
}

void TimerKill(int timer) {
  // Only a timer still on record is stopped, so killing one twice, or passing the 0 of a failed
  // TimerCreate, does nothing.
  if (K().timers.erase(timer) > 0 && K().backend) K().backend->TimerStop(timer);
}

void UserTimer(int timer) {
  auto it = K().timers.find(timer);
  // A tick that arrives after the timer was killed finds no entry and is dropped.
  if (it != K().timers.end()) SendEvent(it->second.window, Event{.type = Ev::kTimer, .id = timer});
}

void UserCommand(Window w, int command) {
  WindowState* ws = FindWindow(w);
  if (!ws) return;
  // A command of a disabled item is not the user's to give.
  if (!MenuEnabled(w, command)) return;
  // A window without a menu bar of its own hands the command to the task window.
  const Window target = ws->res.menuBar != 0 ? w : K().task;
  SendEvent(target, Event{.type = Ev::kCommand, .id = command});
}

void UserClose(Window w) { SendEvent(w, Event{.type = Ev::kClose}); }

void UserMouseDown(Window w, int x, int y) { SendEvent(w, Event{.type = Ev::kMouseDown, .x = x, .y = y}); }

void UserFocus(Window w, bool gained) {
  if (!WinExists(w)) return;
  // Losing the focus leaves the record alone, so WinFocused keeps naming the last window that
  // gained it.
  if (gained) K().focused = w;
  if (gained && w != K().task) K().lastActive = w;
  SendEvent(w, Event{.type = Ev::kFocus, .gained = gained});
}

void UserSize(Window w, int width, int height) {
  if (WindowState* ws = FindWindow(w)) {
    ws->res.rect.width = width;
    ws->res.rect.height = height;
    // The new size is stored first, so WinGetRect agrees with the event. The width travels in the
    // position field.
    SendEvent(w, Event{.type = Ev::kSize, .position = width, .height = height});
  }
}

void UserUpdate(Window w) { SendEvent(w, Event{.type = Ev::kUpdate}); }

bool UserQuit(bool query) {
  const Window task = K().task;
  if (!WinExists(task)) return true;
  // With query set, the handler's answer decides, so a task window without a handler refuses.
  // Without it the event is still sent, but the result is always true.
  return SendEvent(task, Event{.type = Ev::kQuit, .query = query}) || !query;
}

void UserHelp(Window w, int id) {
  if (!WinExists(w)) return;
  // Help requests go to the task window whenever there is one. source and id tell it where the
  // user asked, the same pair HelpTopicFor takes.
  const Window to = WinExists(K().task) ? K().task : w;
  SendEvent(to, Event{.type = Ev::kHelp, .id = id, .source = w});
}

}  // namespace kit
