// Controls: texts, states, lists, scroll bars and text views, and the user's changes to
// them.
#include <algorithm>

#include "port/kit/backend.h"

namespace kit {

namespace {

// The setters change the state first and call this last. While the control is suspended the change
// is kept but the backend hears nothing until ListResume.
void Changed(Window w, ControlState& c) {
  if (WindowState* ws = FindWindow(w); ws && !c.suspended) CurrentBackend()->ControlChanged(*ws, c);
}

// The kinds whose lines and selected run in parallel, one flag for each line. A text view also
// uses lines but is not a list, so the calls that test this leave it alone.
bool IsList(const ControlState& c) {
  return c.res.kind == Ctl::kListBox || c.res.kind == Ctl::kListBoxMulti || c.res.kind == Ctl::kListButton ||
         c.res.kind == Ctl::kListEdit;
}

int TextLength(const ControlState& c) { return static_cast<int>(c.text.size()); }

}  // namespace

void CtlSetText(Window w, int id, std::string_view text) {
  if (ControlState* c = FindControl(w, id)) {
    c->text = std::string(text);
    // Keeps the selection inside the new text: with both ends at 5, changing "hello" to "hi" moves
    // them to 2.
    c->selStart = std::min(c->selStart, TextLength(*c));
    c->selEnd = std::min(c->selEnd, TextLength(*c));
    Changed(w, *c);
  }
}

std::string CtlGetText(Window w, int id) {
  ControlState* c = FindControl(w, id);
  return c ? c->text : std::string();
}

void CtlEnable(Window w, int id, bool enabled) {
  if (ControlState* c = FindControl(w, id)) {
    c->enabled = enabled;
    Changed(w, *c);
  }
}

// A missing control answers false, the same as a disabled one.
bool CtlEnabled(Window w, int id) {
  ControlState* c = FindControl(w, id);
  return c && c->enabled;
}

void CtlShow(Window w, int id, bool shown) {
  if (ControlState* c = FindControl(w, id)) {
    c->shown = shown;
    Changed(w, *c);
  }
}

bool CtlShown(Window w, int id) {
  ControlState* c = FindControl(w, id);
  return c && c->shown;
}

// CtlShown returns the control's stored flag, while this asks Visible, the same test UserClick
// makes before it accepts a click.
bool CtlVisible(Window w, int id) {
  ControlState* c = FindControl(w, id);
  return c && Visible(*c);
}

// Records the control first, so CtlFocused already answers with it while the backend moves the
// focus. Neither the enabled nor the shown flag is looked at.
void CtlSetFocus(Window w, int id) {
  WindowState* ws = FindWindow(w);
  ControlState* c = FindControl(w, id);
  if (!ws || !c) return;
  ws->focusControl = id;
  CurrentBackend()->Focus(*ws, c);
}

int CtlFocused(Window w) {
  WindowState* ws = FindWindow(w);
  return ws ? ws->focusControl : 0;
}

void CtlSetChecked(Window w, int id, bool checked) {
  if (ControlState* c = FindControl(w, id)) {
    c->checked = checked;
    Changed(w, *c);
  }
}

bool CtlChecked(Window w, int id) {
  ControlState* c = FindControl(w, id);
  return c && c->checked;
}

void CtlSetSelection(Window w, int id, int start, int end) {
  if (ControlState* c = FindControl(w, id)) {
    c->selStart = std::clamp(start, 0, TextLength(*c));
    // The lower bound is the start just stored, so the selection never runs backwards. In a text
    // of 5 characters, 4 to 2 becomes 4 to 4, and -1 to 99 becomes 0 to 5.
    c->selEnd = std::clamp(end, c->selStart, TextLength(*c));
    Changed(w, *c);
  }
}

std::pair<int, int> CtlGetSelection(Window w, int id) {
  ControlState* c = FindControl(w, id);
  return c ? std::pair{c->selStart, c->selEnd} : std::pair{0, 0};
}

bool CtlExists(Window w, int id) { return FindControl(w, id) != nullptr; }

void ListClear(Window w, int id) {
  if (ControlState* c = FindControl(w, id); c && IsList(*c)) {
    c->lines.clear();
    c->selected.clear();
    Changed(w, *c);
  }
}

// A negative position, or one past the end, appends: in a list of three lines both -1 and 7 insert
// at 3.
void ListAdd(Window w, int id, std::string_view line, int position) {
  ControlState* c = FindControl(w, id);
  if (!c || !IsList(*c)) return;
  const auto at = position < 0 || static_cast<std::size_t>(position) > c->lines.size()
                      ? c->lines.size()
                      : static_cast<std::size_t>(position);
  c->lines.insert(c->lines.begin() + static_cast<std::ptrdiff_t>(at), std::string(line));
  // The flag goes in at the same place as the line, so a selection stays with its text. If the
  // second of two lines is selected, inserting at 0 leaves the third selected.
  c->selected.insert(c->selected.begin() + static_cast<std::ptrdiff_t>(at), false);
  Changed(w, *c);
}

// Appends all lines with a single notice to the backend, where calling ListAdd in a loop would
// send one for each line.
void ListAddMany(Window w, int id, const std::vector<std::string>& lines) {
  ControlState* c = FindControl(w, id);
  if (!c || !IsList(*c)) return;
  c->lines.insert(c->lines.end(), lines.begin(), lines.end());
  // Only the new tail is filled with false; the flags already there keep their values.
  c->selected.resize(c->lines.size(), false);
  Changed(w, *c);
}

// Later lines move down by one index, so a caller that removes several by index should go from the
// last to the first.
void ListRemove(Window w, int id, int index) {
  ControlState* c = FindControl(w, id);
  if (!c || index < 0 || static_cast<std::size_t>(index) >= c->lines.size()) return;
  c->lines.erase(c->lines.begin() + index);
  c->selected.erase(c->selected.begin() + index);
  Changed(w, *c);
}

int ListCount(Window w, int id) {
  ControlState* c = FindControl(w, id);
  return c && IsList(*c) ? static_cast<int>(c->lines.size()) : 0;
}

// An index out of range gives an empty string, which a caller cannot tell from an empty line
// without asking ListCount.
std::string ListGet(Window w, int id, int index) {
  ControlState* c = FindControl(w, id);
  if (!c || index < 0 || static_cast<std::size_t>(index) >= c->lines.size()) return {};
  return c->lines[static_cast<std::size_t>(index)];
}

std::vector<std::string> ListLines(Window w, int id) {
  ControlState* c = FindControl(w, id);
  return c && IsList(*c) ? c->lines : std::vector<std::string>{};
}

void ListSelect(Window w, int id, int index, bool selected) {
  ControlState* c = FindControl(w, id);
  if (!c || index < 0 || static_cast<std::size_t>(index) >= c->lines.size()) return;
  // Only the multiple kind may hold more than one selected line, so the others drop the old choice
  // first. Deselecting skips this and touches just the one flag.
  if (selected && c->res.kind != Ctl::kListBoxMulti) std::fill(c->selected.begin(), c->selected.end(), false);
  c->selected[static_cast<std::size_t>(index)] = selected;
  // A list button and an editable list show the chosen line as their text.
  if (selected && (c->res.kind == Ctl::kListButton || c->res.kind == Ctl::kListEdit))
    c->text = c->lines[static_cast<std::size_t>(index)];
  Changed(w, *c);
}

void ListSelectAll(Window w, int id, bool selected) {
  ControlState* c = FindControl(w, id);
  // Selecting everything makes sense for the multiple kind only; clearing the selection is allowed
  // for the other kinds too.
  if (!c || (selected && c->res.kind != Ctl::kListBoxMulti)) return;
  std::fill(c->selected.begin(), c->selected.end(), selected);
  Changed(w, *c);
}

// Returns -1 when nothing is selected or the control is missing, since 0 is a real index.
int ListFirstSelected(Window w, int id) {
  ControlState* c = FindControl(w, id);
  if (!c) return -1;
  auto it = std::find(c->selected.begin(), c->selected.end(), true);
  return it == c->selected.end() ? -1 : static_cast<int>(it - c->selected.begin());
}

std::vector<int> ListSelection(Window w, int id) {
  std::vector<int> out;
  if (ControlState* c = FindControl(w, id))
    for (std::size_t i = 0; i < c->selected.size(); ++i)
      if (c->selected[i]) out.push_back(static_cast<int>(i));
  return out;
}

// A flag, not a counter: after two calls one ListResume is enough. It holds back the notices of
// every setter that goes through Changed, not just the list calls.
void ListSuspend(Window w, int id) {
  if (ControlState* c = FindControl(w, id)) c->suspended = true;
}

void ListResume(Window w, int id) {
  // Sends one notice for all that changed in between, and none if the control was not suspended.
  if (ControlState* c = FindControl(w, id); c && c->suspended) {
    c->suspended = false;
    Changed(w, *c);
  }
}

void ScrollSetRange(Window w, int id, int min, int max, int page) {
  if (ControlState* c = FindControl(w, id)) {
    c->min = min;
    // max is raised to min before pos is clamped, as std::clamp needs its bounds in order. With
    // min 10, max 5, page 0 and pos 0, the result is max 10, page 1 and pos 10.
    c->max = std::max(min, max);
    c->page = std::max(1, page);
    c->pos = std::clamp(c->pos, c->min, c->max);
    Changed(w, *c);
  }
}

void ScrollSetPos(Window w, int id, int pos) {
  if (ControlState* c = FindControl(w, id)) {
    c->pos = std::clamp(pos, c->min, c->max);
    // A spin control shows its position as text, so the text follows the clamped value: 120 in a
    // range of 0 to 100 gives "100".
    if (c->res.kind == Ctl::kSpin) c->text = std::to_string(c->pos);
    Changed(w, *c);
  }
}

int ScrollGetPos(Window w, int id) {
  ControlState* c = FindControl(w, id);
  return c ? c->pos : 0;
}

void TextSetParagraphs(Window w, int id, const std::vector<std::string>& paragraphs) {
  if (ControlState* c = FindControl(w, id); c && c->res.kind == Ctl::kTextView) {
    c->lines = paragraphs;
    // The old first paragraph means nothing in the new text, so the view starts at the top again.
    // TextAppend leaves the scroll place alone.
    c->firstShown = 0;
    Changed(w, *c);
  }
}

void TextAppend(Window w, int id, std::string_view paragraph) {
  if (ControlState* c = FindControl(w, id); c && c->res.kind == Ctl::kTextView) {
    c->lines.emplace_back(paragraph);
    Changed(w, *c);
  }
}

std::vector<std::string> TextParagraphs(Window w, int id) {
  ControlState* c = FindControl(w, id);
  return c && c->res.kind == Ctl::kTextView ? c->lines : std::vector<std::string>{};
}

// UserTextScroll is what calls this; TextShow moves the view without it, so a callback may use
// TextShow on another view without setting off a chain.
void TextSetScrollCallback(Window w, int id, std::function<void(Window, int, int)> callback) {
  if (ControlState* c = FindControl(w, id)) c->scrollCallback = std::move(callback);
}

int TextFirstShown(Window w, int id) {
  ControlState* c = FindControl(w, id);
  return c ? c->firstShown : 0;
}

void TextShow(Window w, int id, int paragraph) {
  if (ControlState* c = FindControl(w, id); c && c->res.kind == Ctl::kTextView) {
    // With 5 paragraphs, 9 becomes 4. The inner max keeps the upper bound at 0 for an empty view,
    // where it would otherwise be -1, below the lower bound.
    c->firstShown = std::clamp(paragraph, 0, std::max(0, static_cast<int>(c->lines.size()) - 1));
    Changed(w, *c);
  }
}

Rect CtlGetRect(Window w, int id) {
  ControlState* c = FindControl(w, id);
  return c ? c->res.rect : Rect{};
}

void CtlSetRect(Window w, int id, const Rect& rect) {
  // An unchanged rectangle is ignored, so moved marks only controls that were really given a
  // different place or size.
  if (ControlState* c = FindControl(w, id); c && !(c->res.rect == rect)) {
    c->res.rect = rect;
    c->moved = true;
    Changed(w, *c);
  }
}

void CtlSetFont(Window w, int id, const Font& font) {
  if (ControlState* c = FindControl(w, id)) {
    c->font = font;
    Changed(w, *c);
  }
}

Font CtlGetFont(Window w, int id) {
  const WindowState* ws = FindWindow(w);
  const ControlState* c = FindControl(w, id);
  if (!ws || !c) return Font{};
  const Font* f = LabelFont(*ws, *c);
  // When LabelFont yields none, the answer is the system font at the dialog size, whereas a
  // missing window or control gives a default Font.
  return f ? *f : Font{"system", 0, kDialogFontSize};
}

// Passes on only what the user could really click. The control's state is not changed here,
// checked included.
void UserClick(Window w, int id) {
  ControlState* c = FindControl(w, id);
  if (!c || !c->enabled || !Visible(*c)) return;
  SendEvent(w, Event{.type = Ev::kControl, .id = id});
}

// Stores the text before the event, so a handler that calls CtlGetText sees the edit. No Changed
// call follows. The handler may destroy the window, so c must not be used after SendEvent.
void UserEdit(Window w, int id, std::string_view text, int caret) {
  ControlState* c = FindControl(w, id);
  if (!c || !c->enabled) return;
  c->text = std::string(text);
  c->selStart = c->selEnd = std::clamp(caret, 0, TextLength(*c));
  SendEvent(w, Event{.type = Ev::kControl, .id = id});
}

// Rebuilds the selection from scratch, skipping indexes out of range, then sends the event even if
// the result is the same as before.
void UserListSelect(Window w, int id, const std::vector<int>& selected, bool doubleClick) {
  ControlState* c = FindControl(w, id);
  if (!c || !c->enabled || !IsList(*c)) return;
  std::fill(c->selected.begin(), c->selected.end(), false);
  for (int i : selected)
    if (i >= 0 && static_cast<std::size_t>(i) < c->lines.size()) {
      // The single kinds clear again for each valid index, so the last one wins: {1, 3} leaves
      // only 3 selected, and its line becomes the text of a list button.
      if (c->res.kind != Ctl::kListBoxMulti) std::fill(c->selected.begin(), c->selected.end(), false);
      c->selected[static_cast<std::size_t>(i)] = true;
      if (c->res.kind == Ctl::kListButton || c->res.kind == Ctl::kListEdit) c->text = c->lines[static_cast<std::size_t>(i)];
    }
  SendEvent(w, Event{.type = Ev::kControl, .id = id, .doubleClick = doubleClick});
}

void UserScroll(Window w, int id, Scroll what, int position) {
  ControlState* c = FindControl(w, id);
  if (!c || !c->enabled) return;
  // The position moves only when the handler sets it, as a scroll bar's owner decides.
  SendEvent(w, Event{.type = Ev::kControl, .id = id, .scroll = what, .position = position});
}

void UserTextScroll(Window w, int id, int first) {
  ControlState* c = FindControl(w, id);
  if (!c || c->res.kind != Ctl::kTextView) return;
  c->firstShown = std::clamp(first, 0, std::max(0, static_cast<int>(c->lines.size()) - 1));
  if (c->scrollCallback) {
    // Runs a copy, because the callback may destroy the window or set another callback, and either
    // would destroy the stored function while it runs.
    auto callback = c->scrollCallback;
    callback(w, id, c->firstShown);
  }
}

}  // namespace kit
