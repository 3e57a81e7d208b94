// The kit's controls as FLTK widgets: made from the resource, kept in step with the kit's
// state, and turning what the user does into the kit's User* calls.
//
// Check boxes and radio buttons do not change themselves: a click is reported and the
// widget put back until the handler sets the state, as the kit's owner of a control
// decides.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Multi_Browser.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include "port/kit/fltk/fltk_internal.h"

namespace kit::fltk {

namespace {

// A text view that tells the kit which paragraph is at its top whenever that changes.
class KitTextView : public Fl_Text_Display {
 public:
  // Only a horizontal bar of its own: the window's scroll bar beside it covers the whole
  // document, of which the view holds a block.
  KitTextView(int x, int y, int w, int h) : Fl_Text_Display(x, y, w, h) {
    buffer(&text);
    scrollbar_align(FL_ALIGN_BOTTOM);
  }
  ~KitTextView() override {
    Fl::remove_timeout(Report, this);
    buffer(nullptr);
  }
  void draw() override {
    Fl_Text_Display::draw();
    // The owner may change the text when it hears of the scroll: that must not happen in
    // the middle of drawing, so the report waits for the event loop.
    if (mTopLineNum - 1 != reported_) Fl::add_timeout(0.0, Report, this);
  }
  Fl_Text_Buffer text;

 private:
  static void Report(void* data) {
    auto* view = static_cast<KitTextView*>(data);
    const int top = view->mTopLineNum - 1;
    if (top == view->reported_) return;
    view->reported_ = top;
    UserTextScroll(CallbackWindow(view->user_data()), CallbackControl(view->user_data()), top);
  }
  int reported_ = 0;
};

// A label or a group box's title: its '&' letter is shown underlined (kit::UserMnemonic
// moves the focus on).
class KitLabel : public Fl_Box {
 public:
  KitLabel(Fl_Boxtype box, int x, int y, int w, int h) : Fl_Box(box, x, y, w, h, nullptr) { set_flag(SHORTCUT_LABEL); }
  // The letter is the kit's to handle: the box takes no shortcut of its own.
  int handle(int event) override { return event == FL_SHORTCUT ? 0 : Fl_Box::handle(event); }
};

void ButtonCallback(Fl_Widget* widget, void* data) {
  const Window w = CallbackWindow(data);
  const int id = CallbackControl(data);
  if (auto* b = dynamic_cast<Fl_Button*>(widget); b && b->type() == FL_TOGGLE_BUTTON) b->value(CtlChecked(w, id));
  UserClick(w, id);
}

void InputCallback(Fl_Widget* widget, void* data) {
  auto* in = static_cast<Fl_Input*>(widget);
  UserEdit(CallbackWindow(data), CallbackControl(data), in->value() ? in->value() : "", in->position());
}

void BrowserCallback(Fl_Widget* widget, void* data) {
  auto* b = static_cast<Fl_Browser*>(widget);
  std::vector<int> selected;
  for (int i = 1; i <= b->size(); ++i)
    if (b->selected(i)) selected.push_back(i - 1);
  UserListSelect(CallbackWindow(data), CallbackControl(data), selected, Fl::event_clicks() != 0);
}

void ChoiceCallback(Fl_Widget* widget, void* data) {
  auto* c = static_cast<Fl_Choice*>(widget);
  UserListSelect(CallbackWindow(data), CallbackControl(data), {c->value()}, false);
}

void InputChoiceCallback(Fl_Widget* widget, void* data) {
  auto* c = static_cast<Fl_Input_Choice*>(widget);
  const Window w = CallbackWindow(data);
  const int id = CallbackControl(data);
  if (c->menubutton()->changed()) {
    c->menubutton()->clear_changed();
    UserListSelect(w, id, {c->menubutton()->value()}, false);
  } else {
    UserEdit(w, id, c->value() ? c->value() : "", c->input()->position());
  }
}

void ScrollCallback(Fl_Widget* widget, void* data) {
  auto* s = static_cast<Fl_Valuator*>(widget);
  UserScroll(CallbackWindow(data), CallbackControl(data), Scroll::kThumb, static_cast<int>(s->value()));
}

void TabsCallback(Fl_Widget* widget, void* data) {
  auto* tabs = static_cast<Fl_Tabs*>(widget);
  const int index = tabs->value() ? tabs->find(tabs->value()) : -1;
  UserTabSelect(CallbackWindow(data), CallbackControl(data), index);
  // The pages' controls stand beside the tabs, not in them: the whole window is drawn again.
  if (tabs->window()) tabs->window()->redraw();
}

constexpr int kTabHeight = 25;

void SpinCallback(Fl_Widget* widget, void* data) {
  auto* s = static_cast<Fl_Spinner*>(widget);
  UserScroll(CallbackWindow(data), CallbackControl(data), Scroll::kThumb, static_cast<int>(s->value()));
}

template <typename T>
void SetLines(T* widget, const std::vector<std::string>& lines) {
  widget->clear();
  for (const std::string& l : lines) widget->add(l.c_str());
}

}  // namespace

int FontOf(const Font& f) {
  Fl_Font base = f.family == "fixed" || f.family == "courier" ? FL_COURIER
                 : f.family == "times"                      ? FL_TIMES
                                                            : FL_HELVETICA;
  return base + ((f.style & kBold) ? FL_BOLD : 0) + ((f.style & kItalic) ? FL_ITALIC : 0);
}

Fl_Widget* MakeControl(Window w, ControlState& c, int top) {
  const Rect& r = c.res.rect;
  const int x = r.left, y = r.top + top, wd = std::max(r.width, 1), ht = std::max(r.height, 1);
  Fl_Widget* widget = nullptr;
  switch (c.res.kind) {
    case Ctl::kButton: widget = new Fl_Button(x, y, wd, ht); break;
    case Ctl::kDefaultButton: widget = new Fl_Return_Button(x, y, wd, ht); break;
    case Ctl::kCheckBox: widget = new Fl_Check_Button(x, y, wd, ht); break;
    case Ctl::kRadio: widget = new Fl_Round_Button(x, y, wd, ht); break;
    case Ctl::kStatic: {
      auto* box = new KitLabel(FL_NO_BOX, x, y, wd, ht);
      box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
      widget = box;
      break;
    }
    case Ctl::kGroupBox: {
      auto* box = new KitLabel(FL_ENGRAVED_FRAME, x, y, wd, ht);
      box->align(FL_ALIGN_TOP_LEFT);
      widget = box;
      break;
    }
    case Ctl::kEdit: widget = new Fl_Input(x, y, wd, ht); break;
    case Ctl::kSecret: widget = new Fl_Secret_Input(x, y, wd, ht); break;
    case Ctl::kListBox: widget = new Fl_Hold_Browser(x, y, wd, ht); break;
    case Ctl::kListBoxMulti: widget = new Fl_Multi_Browser(x, y, wd, ht); break;
    case Ctl::kListButton: widget = new Fl_Choice(x, y, wd, ht); break;
    case Ctl::kListEdit: widget = new Fl_Input_Choice(x, y, wd, ht); break;
    case Ctl::kScrollBar: {
      auto* s = new Fl_Scrollbar(x, y, wd, ht);
      s->type(wd > ht ? FL_HORIZONTAL : FL_VERTICAL);
      widget = s;
      break;
    }
    case Ctl::kSpin: widget = new Fl_Spinner(x, y, wd, ht); break;
    case Ctl::kTextView: widget = new KitTextView(x, y, wd, ht); break;
    case Ctl::kTabs: {
      auto* tabs = new Fl_Tabs(x, y, wd, ht);
      tabs->end();
      widget = tabs;
      break;
    }
  }
  widget->user_data(CallbackData(w, c.res.id));
  switch (c.res.kind) {
    case Ctl::kButton:
    case Ctl::kDefaultButton: widget->callback(ButtonCallback); break;
    case Ctl::kCheckBox:
    case Ctl::kRadio:
      static_cast<Fl_Button*>(widget)->type(FL_TOGGLE_BUTTON);
      widget->callback(ButtonCallback);
      break;
    case Ctl::kEdit:
    case Ctl::kSecret:
      widget->when(FL_WHEN_CHANGED);
      widget->callback(InputCallback);
      break;
    case Ctl::kListBox:
    case Ctl::kListBoxMulti: widget->callback(BrowserCallback); break;
    case Ctl::kListButton: widget->callback(ChoiceCallback); break;
    case Ctl::kListEdit:
      widget->when(FL_WHEN_CHANGED);
      widget->callback(InputChoiceCallback);
      break;
    case Ctl::kScrollBar: widget->callback(ScrollCallback); break;
    case Ctl::kSpin: widget->callback(SpinCallback); break;
    case Ctl::kTabs: widget->callback(TabsCallback); break;
    default: break;
  }
  c.native = widget;
  return widget;
}

void SyncControl(WindowState& w, ControlState& c) {
  auto* widget = static_cast<Fl_Widget*>(c.native);
  if (!widget) return;
  if (c.moved) {
    // Only a control the handler placed is moved: FLTK's own resizing keeps the others.
    const Rect& r = c.res.rect;
    const int top = w.res.menuBar != 0 ? kMenuBarHeight : 0;
    widget->resize(r.left, r.top + top, std::max(r.width, 1), std::max(r.height, 1));
    c.moved = false;
    if (widget->window()) widget->window()->redraw();
  }
  c.enabled ? widget->activate() : widget->deactivate();
  Visible(c) ? widget->show() : widget->hide();
  // A label's own font, or a window's given to its labels (a list's headings) as to its lists.
  if (const Font* f = LabelFont(w, c)) {
    widget->labelfont(FontOf(*f));
    widget->labelsize(FontSizeOf(*f));
  }
  switch (c.res.kind) {
    case Ctl::kStatic:
    case Ctl::kButton:
    case Ctl::kDefaultButton:
    case Ctl::kGroupBox: widget->copy_label(c.text.c_str()); break;
    case Ctl::kCheckBox:
    case Ctl::kRadio:
      widget->copy_label(c.text.c_str());
      static_cast<Fl_Button*>(widget)->value(c.checked);
      break;
    case Ctl::kEdit:
    case Ctl::kSecret: {
      auto* in = static_cast<Fl_Input*>(widget);
      if (c.text != (in->value() ? in->value() : "")) in->value(c.text.c_str());
      in->position(c.selEnd, c.selStart);
      break;
    }
    case Ctl::kListBox:
    case Ctl::kListBoxMulti: {
      auto* b = static_cast<Fl_Browser*>(widget);
      b->textfont(FontOf(w.font));
      b->textsize(FontSizeOf(w.font));
      SetLines(b, c.lines);
      for (std::size_t i = 0; i < c.selected.size(); ++i)
        if (c.selected[i]) b->select(static_cast<int>(i) + 1);
      break;
    }
    case Ctl::kListButton: {
      auto* ch = static_cast<Fl_Choice*>(widget);
      ch->clear();
      for (const std::string& l : c.lines) ch->add(l.c_str(), 0, nullptr, nullptr, 0);
      for (std::size_t i = 0; i < c.selected.size(); ++i)
        if (c.selected[i]) ch->value(static_cast<int>(i));
      break;
    }
    case Ctl::kListEdit: {
      auto* ch = static_cast<Fl_Input_Choice*>(widget);
      ch->clear();
      for (const std::string& l : c.lines) ch->add(l.c_str());
      if (c.text != (ch->value() ? ch->value() : "")) ch->value(c.text.c_str());
      break;
    }
    case Ctl::kScrollBar:
      static_cast<Fl_Scrollbar*>(widget)->value(c.pos, c.page, c.min, c.max - c.min + c.page);
      break;
    case Ctl::kSpin: {
      auto* s = static_cast<Fl_Spinner*>(widget);
      s->range(c.min, c.max);
      s->value(c.pos);
      break;
    }
    case Ctl::kTabs: {
      // One empty page group a label: the tabs are drawn from them; the page's controls
      // are the window's own.
      auto* tabs = static_cast<Fl_Tabs*>(widget);
      if (tabs->children() != static_cast<int>(c.lines.size())) {
        // The group being built stays the current one: a window made later must not land
        // inside this one.
        Fl_Group* building = Fl_Group::current();
        tabs->clear();
        tabs->begin();
        for (const std::string& label : c.lines) {
          auto* page = new Fl_Group(tabs->x(), tabs->y() + kTabHeight, tabs->w(), tabs->h() - kTabHeight);
          page->copy_label(label.c_str());
          page->end();
        }
        tabs->end();
        Fl_Group::current(building);
      }
      if (c.pos >= 0 && c.pos < tabs->children()) tabs->value(tabs->child(c.pos));
      if (tabs->window()) tabs->window()->redraw();
      break;
    }
    case Ctl::kTextView: {
      auto* t = static_cast<KitTextView*>(widget);
      std::string all;
      for (const std::string& p : c.lines) all += p + "\n";
      t->textfont(FontOf(w.font));
      t->textsize(FontSizeOf(w.font));
      t->text.text(all.c_str());
      t->scroll(c.firstShown + 1, 0);
      break;
    }
  }
  widget->redraw();
}

}  // namespace kit::fltk
