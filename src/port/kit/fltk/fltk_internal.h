// What the FLTK backend's files share: the window class, the callbacks' encoding of a
// window and control, and the per-control widget code.
#pragma once

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Bar.H>

#include <map>
#include <string>
#include <vector>

#include "port/kit/backend.h"

namespace kit::fltk {

inline constexpr int kMenuBarHeight = 28;

// A window's id and a control's id, as one callback argument.
inline void* CallbackData(Window w, int id) {
  return reinterpret_cast<void*>((static_cast<std::intptr_t>(w) << 20) | (id & 0xFFFFF));
}
inline Window CallbackWindow(void* data) { return static_cast<Window>(reinterpret_cast<std::intptr_t>(data) >> 20); }
inline int CallbackControl(void* data) { return static_cast<int>(reinterpret_cast<std::intptr_t>(data) & 0xFFFFF); }

class KitWindow : public Fl_Double_Window {
 public:
  KitWindow(Window id, const Rect& r, const char* title)
      : Fl_Double_Window(r.left, r.top, r.width, r.height, title), id_(id) {}
  int handle(int event) override;
  void draw() override;
  void resize(int x, int y, int w, int h) override;
  Window id() const { return id_; }
  Fl_Menu_Bar* menuBar = nullptr;
  // Accelerators beyond each item's first: key code to command.
  std::map<int, int> extraAccelerators;
  bool painting = false;  // inside draw(): the handler may paint

 private:
  Window id_;
};

// The FLTK face of a kit font and the size it is shown at.
int FontOf(const Font& f);
inline int FontSizeOf(const Font& f) { return f.size + 2; }
// Makes the widget for a control inside the current group; returns it.
Fl_Widget* MakeControl(Window w, ControlState& c, int topOffset);
// Shows the control's state on its widget.
void SyncControl(WindowState& w, ControlState& c);
// The menu bar's items from the resource; state applied by SyncMenu.
void BuildMenu(KitWindow& win, const MenuBarRes& bar);
void SyncMenu(WindowState& w);
// "Ctrl+X", "Shift+Del", "F1" ... as an FLTK shortcut; 0 when not understood.
int ParseAccelerator(const std::string& text);
// Gives the current shortcut event to the task window's menu bar and accelerators (a
// window without a menu bar uses the task window's); true when a command was given.
bool TaskMenuShortcut();
// The question box; the index of the button pressed (the last for Escape or close).
int QuestionDialog(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons);
// A box's text broken into lines at blanks (a word longer than a line stands alone) so that
// no line is wider than half the screen, at most 600 pixels, in the current font: a long
// message (a path or two in it) stays on the screen.
std::string WrapForBox(const std::string& text);
// With QV_KIT_LAYOUT naming a file, the window's layout problems (kit::LayoutProblems,
// as measured here) are added to it under the window's title, once per window.
void RecordLayout(WindowState& w);

}  // namespace kit::fltk
