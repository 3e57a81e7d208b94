// The FLTK backend: windows, the event loop, timers, boxes, the file chooser and help.
//
// The display is opened once by Start. FLTK's fatal-error hook, which its display code
// calls when the display goes away, is replaced by one that says so and ends the program
// with status 1.
#include "port/kit/fltk/fltk_backend.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Help_Dialog.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "port/kit/fltk/fltk_internal.h"

namespace kit::fltk {

namespace {

std::string DisplayName() {
  const char* d = std::getenv("DISPLAY");
  return d && *d ? d : "(none)";
}

// FLTK's fatal errors (a connection to the X server that breaks, say) end the program
// with FLTK's own words and the display's name: each said "cannot open display" before,
// also of a display that had been opened.
[[noreturn]] __attribute__((format(printf, 1, 2))) void FatalDisplay(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "%s: display %s: %s\n", AppBaseName().c_str(), DisplayName().c_str(), text);
  std::fflush(stderr);
  std::_Exit(1);
}

void WindowCallback(Fl_Widget* widget, void*) {
  auto* win = static_cast<KitWindow*>(widget);
  // Escape closes a dialog, not the application's window.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape && win->id() == TaskWindow()) return;
  UserClose(win->id());
}

// Alt with a letter goes to the kit's mnemonics before any widget sees the key: an edit
// field with the focus would take it as text.
int Dispatch(int event, Fl_Window* window) {
  const int mods = Fl::event_state() & (FL_ALT | FL_CTRL | FL_META);
  if (event == FL_KEYBOARD && mods == FL_ALT) {
    const int key = Fl::event_key();
    auto* kw = dynamic_cast<KitWindow*>(window);
    if (kw && key < 128 && std::isalnum(key) && UserMnemonic(kw->id(), static_cast<char>(key))) return 1;
  }
  return Fl::handle_(event, window);
}

void TimerCallback(void* data) {
  const int timer = static_cast<int>(reinterpret_cast<std::intptr_t>(data));
  UserTimer(timer);
}

class FltkBackend : public Backend {
 public:
  bool Start(std::string& failure) override {
    Fl::fatal = FatalDisplay;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
      failure = "cannot open display " + DisplayName();
      return false;
    }
    fl_open_display(d);
    Fl::visual(FL_DOUBLE | FL_INDEX);
    Fl::event_dispatch(Dispatch);
    // Other threads may wake the loop (Fl::awake) for the events they post.
    Fl::lock();
    return true;
  }

  void Realize(WindowState& w) override {
    const int top = w.res.menuBar != 0 ? kMenuBarHeight : 0;
    Rect r = w.res.rect;
    r.height += top;
    auto* win = new KitWindow(w.id, r, nullptr);
    win->copy_label(w.res.title.c_str());
    win->callback(WindowCallback);
    if (w.res.kind == WinKind::kPlain) win->clear_border();
    if (w.res.kind == WinKind::kModal) win->set_modal();
    if (w.res.kind == WinKind::kTask || w.res.kind == WinKind::kDocument) win->resizable(win);
    if (const MenuBarRes* bar = FindMenuBar(w.res.menuBar)) BuildMenu(*win, *bar);
    for (ControlState& c : w.controls) MakeControl(w.id, c, top);
    win->end();
    w.native = win;
    for (ControlState& c : w.controls) SyncControl(w, c);
    SyncMenu(w);
    win->show();
  }

  void Unrealize(WindowState& w) override {
    auto* win = static_cast<KitWindow*>(w.native);
    if (!win) return;
    if (Fl::grab() == win) Fl::grab(nullptr);
    win->hide();
    // The window may be the one whose callback is running: FLTK deletes it later.
    Fl::delete_widget(win);
    w.native = nullptr;
    for (ControlState& c : w.controls) c.native = nullptr;
  }

  void WindowChanged(WindowState& w) override {
    auto* win = static_cast<KitWindow*>(w.native);
    if (!win) return;
    win->copy_label(w.res.title.c_str());
    if (w.icon.width > 0) {
      icon_[w.id] = std::make_unique<Fl_RGB_Image>(w.icon.rgb.data(), w.icon.width, w.icon.height, 3);
      win->icon(icon_[w.id].get());
    }
    w.enabled ? win->activate() : win->deactivate();
    for (ControlState& c : w.controls)
      if (c.res.kind == Ctl::kTextView || c.res.kind == Ctl::kListBox || c.res.kind == Ctl::kListBoxMulti ||
          c.res.kind == Ctl::kStatic)
        SyncControl(w, c);
    if (w.shown && !win->shown()) win->show();
    if (!w.shown && win->shown()) win->hide();
    if (w.shown && w.iconified && win->shown()) win->iconize();
    if (w.shown && !w.iconified && win->shown() && !win->visible()) win->show();
  }

  void ControlChanged(WindowState& w, ControlState& c) override { SyncControl(w, c); }
  void MenuChanged(WindowState& w) override { SyncMenu(w); }

  void Invalidate(WindowState& w) override {
    if (auto* win = static_cast<KitWindow*>(w.native)) win->redraw();
  }

  void Focus(WindowState& w, ControlState* c) override {
    auto* win = static_cast<KitWindow*>(w.native);
    if (!win) return;
    win->show();
    if (c && c->native) static_cast<Fl_Widget*>(c->native)->take_focus();
  }

  void RunLoop() override {
    while (!AppEnded()) {
      Fl::wait(0.5);
      DeliverPosted();
    }
    // The help window and what was handed to delete_widget go now, with FLTK still up.
    help_.reset();
    Fl::check();
  }

  void RunModal(WindowState& w) override {
    const Window id = w.id;
    while (WinExists(id) && !AppEnded()) {
      Fl::wait(0.5);
      DeliverPosted();
    }
  }

  void Pump() override {
    Fl::check();
    DeliverPosted();
  }

  void Wake() override { Fl::awake(); }

  void TimerStart(int timer, int intervalMs) override {
    intervals_[timer] = intervalMs;
    Fl::add_timeout(intervalMs / 1000.0, Repeat, reinterpret_cast<void*>(static_cast<std::intptr_t>(timer)));
  }

  void TimerStop(int timer) override {
    intervals_.erase(timer);
    Fl::remove_timeout(Repeat, reinterpret_cast<void*>(static_cast<std::intptr_t>(timer)));
  }

  void Beep() override { fl_beep(); }

  void Busy(bool busy) override {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) w->cursor(busy ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
  }

  void CaptureMouse(WindowState& w) override {
    if (auto* win = static_cast<KitWindow*>(w.native)) Fl::grab(win);
  }

  void Clear(WindowState& w) override {
    auto* win = static_cast<KitWindow*>(w.native);
    if (!win || !win->painting) return;
    fl_color(FL_BACKGROUND_COLOR);
    fl_rectf(0, 0, win->w(), win->h());
  }

  void DrawPicture(WindowState& w, const Picture& p, int x, int y) override {
    auto* win = static_cast<KitWindow*>(w.native);
    if (!win || !win->painting || p.width <= 0) return;
    fl_draw_image(p.rgb.data(), x, y + (win->menuBar ? kMenuBarHeight : 0), p.width, p.height, 3);
  }

  int Box(BoxKind kind, const std::string& caption, const std::string& text,
          const std::vector<std::string>& buttons) override {
    fl_message_title(caption.c_str());
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    switch (kind) {
      case BoxKind::kNote: fl_message("%s", WrapForBox(text).c_str()); return 0;
      case BoxKind::kWarning:
      case BoxKind::kError: fl_alert("%s", WrapForBox(text).c_str()); return 0;
      case BoxKind::kQuestion: break;
    }
    return QuestionDialog(caption, text, buttons);
  }

  int TextWidth(std::string_view text, const Font* font) override {
    fl_font(font ? FontOf(*font) : FL_HELVETICA, font ? FontSizeOf(*font) : FL_NORMAL_SIZE);
    const std::string s(text);
    return static_cast<int>(std::ceil(fl_width(s.c_str())));
  }

  std::optional<FileChoice> FileOpen(const std::string& prompt, const std::string& directory,
                                     const std::string& name, const std::vector<FileFilter>& filters) override {
    return Choose(prompt, directory, name, filters, Fl_File_Chooser::SINGLE);
  }

  std::optional<FileChoice> FileSave(const std::string& prompt, const std::string& directory,
                                     const std::string& name, const std::vector<FileFilter>& filters) override {
    return Choose(prompt, directory, name, filters, Fl_File_Chooser::CREATE);
  }

  void HelpShow(const std::string& file, const std::string& topic) override {
    if (!help_) help_ = std::make_unique<Fl_Help_Dialog>();
    if (file != helpFile_) {
      help_->load(file.c_str());
      helpFile_ = file;
    }
    help_->show();
    if (!topic.empty()) help_->topline(topic.c_str());
  }

  void HelpHide() override {
    if (help_) help_->hide();
  }

  Rect Screen() override { return Rect{0, 0, Fl::w(), Fl::h()}; }

 private:
  // FLTK's chooser; its type list is "Label (*.a,*.b)\t..." as the filters give it.
  static std::optional<FileChoice> Choose(const std::string& prompt, const std::string& directory,
                                          const std::string& name, const std::vector<FileFilter>& filters, int type) {
    std::string start = directory;
    if (!start.empty() && start.back() != '/') start += '/';
    std::string pattern;
    for (const FileFilter& f : filters) {
      std::string p = f.pattern;
      std::replace(p.begin(), p.end(), ';', ',');
      pattern += (pattern.empty() ? "" : "\t") + f.label + " (" + (p.find(',') != std::string::npos ? "{" + p + "}" : p) + ")";
    }
    Fl_File_Chooser chooser(start.c_str(), pattern.empty() ? "*" : pattern.c_str(), type, prompt.c_str());
    if (!name.empty()) chooser.value((start + name).c_str());
    chooser.show();
    while (chooser.shown()) Fl::wait();
    const char* chosen = chooser.value();
    if (!chosen) return std::nullopt;
    std::string path(chosen);
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return FileChoice{"./", path};
    return FileChoice{path.substr(0, slash + 1), path.substr(slash + 1)};
  }
  static void Repeat(void* data);
  std::map<Window, std::unique_ptr<Fl_RGB_Image>> icon_;
  static std::map<int, int> intervals_;
  std::unique_ptr<Fl_Help_Dialog> help_;
  std::string helpFile_;
};

std::map<int, int> FltkBackend::intervals_;

void FltkBackend::Repeat(void* data) {
  const int timer = static_cast<int>(reinterpret_cast<std::intptr_t>(data));
  auto it = intervals_.find(timer);
  if (it == intervals_.end()) return;
  Fl::repeat_timeout(it->second / 1000.0, Repeat, data);
  TimerCallback(data);
}

}  // namespace

int KitWindow::handle(int event) {
  switch (event) {
    case FL_PUSH:
      if (!menuBar || Fl::event_y() >= kMenuBarHeight) {
        const int x = Fl::event_x(), y = Fl::event_y() - (menuBar ? kMenuBarHeight : 0);
        const Window id = id_;
        const int used = Fl_Double_Window::handle(event);
        // The window may be gone once its own widgets have had the click.
        if (!used && WinExists(id)) UserMouseDown(id, x, y);
        return 1;
      }
      break;
    case FL_FOCUS:
      UserFocus(id_, true);
      break;
    case FL_SHORTCUT: {
      const int key = Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT);
      auto it = extraAccelerators.find(key | Fl::event_key());
      if (it != extraAccelerators.end()) {
        UserCommand(id_, it->second);
        return 1;
      }
      // F1 asks for this window's help (the task window's menu has it for its contents).
      if (Fl::event_key() == FL_F + 1 && !menuBar) {
        const WindowState* ws = FindWindow(id_);
        UserHelp(id_, ws ? ws->focusControl : 0);
        return 1;
      }
      // The Edit menu's keys typed in an editor window are the task window's menu's.
      if (!menuBar && TaskMenuShortcut()) return 1;
      break;
    }
    default:
      break;
  }
  return Fl_Double_Window::handle(event);
}

void KitWindow::draw() {
  Fl_Double_Window::draw();
  painting = true;
  UserUpdate(id_);
  painting = false;
  if (WindowState* ws = FindWindow(id_)) RecordLayout(*ws);
}

void KitWindow::resize(int x, int y, int w, int h) {
  Fl_Double_Window::resize(x, y, w, h);
  if (menuBar) menuBar->size(w, kMenuBarHeight);
  UserSize(id_, w, h - (menuBar ? kMenuBarHeight : 0));
}

}  // namespace kit::fltk

namespace kit {

std::unique_ptr<Backend> MakeFltkBackend() { return std::make_unique<fltk::FltkBackend>(); }

}  // namespace kit
