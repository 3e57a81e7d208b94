// What the kit keeps of each window and control, and what a backend does with it.
//
// The kit's calls change the state here and tell the backend, which shows the change (or,
// headless, does nothing). What the user does arrives the other way: the backend calls the
// User* functions, which change the state as the user did and send the window's handler
// its event.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "port/kit/kit.h"
#include "port/kit/picture.h"

namespace kit {

struct ControlState {
  ControlRes res;
  std::string text;
  bool enabled = true;
  bool shown = true;
  bool checked = false;
  int selStart = 0, selEnd = 0;  // edit fields
  std::vector<std::string> lines;  // lists; paragraphs of a text view
  std::vector<bool> selected;
  bool suspended = false;
  int min = 0, max = 100, page = 1, pos = 0;  // scroll bars, spin buttons
  int firstShown = 0;  // text views
  bool moved = false;  // res.rect changed since the backend last placed the control
  bool offPage = false;  // on a page of a tab control that is not the one shown
  std::function<void(Window, int, int)> scrollCallback;
  std::optional<Font> font;  // the label's own font (CtlSetFont)
  void* native = nullptr;  // the backend's widget
};

struct WindowState {
  Window id = kNoWindow;
  WindowRes res;
  Window parent = kNoWindow;
  Handler handler;
  long data = 0;
  bool shown = true;
  bool enabled = true;
  bool destroying = false;
  Font font{"system", 0, 10};
  bool fontSet = false;  // WinSetFont was called: the window's labels take its font too
  int focusControl = 0;
  std::vector<ControlState> controls;
  std::map<int, bool> menuEnabled;
  std::map<int, std::string> menuText;
  Picture icon;
  bool iconified = false;
  void* native = nullptr;  // the backend's window
  ControlState* Find(int controlId);
};

// The size (a kit font's) of the dialogs' label font.
inline constexpr int kDialogFontSize = 12;

// The font a control's label is shown in: its own, else (a label) the window's when it was
// given one; nullptr for the dialogs' label font.
const Font* LabelFont(const WindowState& w, const ControlState& c);

enum class BoxKind { kNote, kWarning, kError, kQuestion };

class Backend {
 public:
  virtual ~Backend() = default;
  // False, with the reason, when the backend cannot run here (no display).
  virtual bool Start(std::string& failure) = 0;
  virtual void Realize(WindowState& w) = 0;
  virtual void Unrealize(WindowState& w) = 0;
  virtual void WindowChanged(WindowState& w) = 0;
  virtual void ControlChanged(WindowState& w, ControlState& c) = 0;
  virtual void MenuChanged(WindowState& w) = 0;
  virtual void Invalidate(WindowState& w) = 0;
  virtual void Focus(WindowState& w, ControlState* c) = 0;
  // Runs events until the application has ended.
  virtual void RunLoop() = 0;
  // Runs events until the window is gone.
  virtual void RunModal(WindowState& w) = 0;
  // Handles what is pending and returns (a long wait lets the windows redraw).
  virtual void Pump() = 0;
  virtual void TimerStart(int timer, int intervalMs) = 0;
  virtual void TimerStop(int timer) = 0;
  virtual void Beep() = 0;
  virtual void Busy(bool busy) = 0;
  virtual void CaptureMouse(WindowState& w) = 0;
  virtual void Clear(WindowState& w) = 0;
  virtual void DrawPicture(WindowState& w, const Picture& picture, int x, int y) = 0;
  // The index of the button pressed (0 for a box with only OK). Return presses buttons[0],
  // Escape or closing the box the last one.
  virtual int Box(BoxKind kind, const std::string& caption, const std::string& text,
                  const std::vector<std::string>& buttons) = 0;
  // The width of a label's text in pixels, in the font given (nullptr: the dialogs' label
  // font). Unless the backend measures it: the kit's table of the sans face at the labels'
  // size (scaled to the font's), and 7 pixels a character (at size 10) for the fixed-pitch
  // faces ("fixed", "courier").
  virtual int TextWidth(std::string_view text, const Font* font);
  virtual std::optional<FileChoice> FileOpen(const std::string& prompt, const std::string& directory,
                                             const std::string& name, const std::vector<FileFilter>& filters) = 0;
  virtual std::optional<FileChoice> FileSave(const std::string& prompt, const std::string& directory,
                                             const std::string& name, const std::vector<FileFilter>& filters) = 0;
  // Called from any thread after an event was posted: makes the window thread run
  // DeliverPosted soon.
  virtual void Wake() = 0;
  virtual void HelpShow(const std::string& file, const std::string& topic) = 0;
  virtual void HelpHide() = 0;
  virtual Rect Screen() = 0;
};

// The backend the kit uses; the kit owns it. Without one, AppRun fails.
void SetBackend(std::unique_ptr<Backend> backend);
Backend* CurrentBackend();
// Forgets every window, timer, help association and the backend (tests).
void KitReset();

WindowState* FindWindow(Window w);
// The application's menu bar resource of that id, or nullptr.
const MenuBarRes* FindMenuBar(int id);
ControlState* FindControl(Window w, int id);

// What the user does, as a backend (or a test) reports it.
void UserCommand(Window w, int command);
void UserClick(Window w, int id);
void UserEdit(Window w, int id, std::string_view text, int caret);
void UserListSelect(Window w, int id, const std::vector<int>& selected, bool doubleClick);
void UserScroll(Window w, int id, Scroll what, int position);
void UserTextScroll(Window w, int id, int first);
void UserClose(Window w);
void UserMouseDown(Window w, int x, int y);
void UserFocus(Window w, bool gained);
void UserSize(Window w, int width, int height);
void UserUpdate(Window w);
void UserTimer(int timer);
// True when the quit was allowed (query) or done.
bool UserQuit(bool query);
void UserHelp(Window w, int id);
// Alt with a letter: presses the button or check box whose label has that mnemonic, or
// moves the focus to the control after such a label. False when no control has it.
bool UserMnemonic(Window w, char letter);
// Widens the labelled controls whose text does not fit (TextWidth, LabelRoom), with the
// column each stands in; what lies to their right moves over and the window grows.
void FitLayout(WindowRes& res);

// Sends an event to the window's handler; false when there is no such window.
bool SendEvent(Window w, const Event& e);
// Sends the posted events waiting (window thread only); how many there were.
int DeliverPosted();
// The backend that posting wakes (SetBackend and KitReset set it); none drops the queue.
void SetPostBackend(Backend* backend);
// What the user does with a tab control.
void UserTabSelect(Window w, int id, int index);
// A control is visible when shown and on the page its tab control shows.
inline bool Visible(const ControlState& c) { return c.shown && !c.offPage; }

}  // namespace kit
