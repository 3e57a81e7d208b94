// Labels and layout: mnemonics, text widths, the room each kind of control leaves its
// label, the widening of controls whose label does not fit, and the check of a window's
// layout that the tests and the FLTK backend's layout record use.
//
// The room formulas are those of the FLTK widgets the backend makes (a label inside a box
// is inset 3 pixels each side; a check box's mark takes the label size and its margins; a
// default button's return glyph takes min(height, width / 3) and its gap), so a layout the
// headless backend finds sound is the one X shows.
#include <algorithm>
#include <cctype>

#include "port/kit/backend.h"

namespace kit {

namespace {

// Advance widths of DejaVu Sans (what fontconfig gives FLTK for Helvetica) at 14 pixels,
// the dialogs' label size, for the characters 32 to 126.
constexpr unsigned char kSansWidths[95] = {
    4,  6,  6,  12, 9,  13, 11, 4,  5,  5,  7,  12, 4,  5,  4,  5,  9, 9,  9,  9,  9,  9,  9,  9,
    9,  9,  5,  5,  12, 12, 12, 7,  14, 10, 10, 10, 11, 9,  8,  11, 11, 4, 4,  9,  8,  12, 10, 11,
    8,  11, 10, 9,  9,  10, 10, 14, 10, 9,  10, 5,  5,  5,  12, 7,  7,  9, 9,  8,  9,  9,  5,  9,
    9,  4,  4,  8,  4,  14, 9,  9,  9,  9,  6,  7,  5,  9,  8,  11, 8,  8, 7,  9,  5,  9,  12,
};

constexpr int kLabelSize = kDialogFontSize + 2;
// Where the widgets put their text: a label's 3 pixels inside its box, a list's lines 3
// pixels inside its frame of 2.
constexpr int kLabelTextInset = 3;
constexpr int kListTextInset = 5;
// The smallest size a heading is shrunk to.
constexpr int kSmallestFontSize = 6;

int SansWidth(std::string_view text) {
  int width = 0;
  for (char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    width += u >= 32 && u < 127 ? kSansWidths[u - 32] : 9;
  }
  return width;
}

bool Labelled(Ctl kind) {
  return kind == Ctl::kStatic || kind == Ctl::kGroupBox || kind == Ctl::kButton || kind == Ctl::kDefaultButton ||
         kind == Ctl::kCheckBox || kind == Ctl::kRadio;
}

bool Intersect(const Rect& a, const Rect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}

bool Contains(const Rect& outer, const Rect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.left + inner.width <= outer.left + outer.width &&
         inner.top + inner.height <= outer.top + outer.height;
}

std::string Name(const ControlState& c) {
  return "control " + std::to_string(c.res.id) + (c.text.empty() ? "" : " \"" + LabelShown(c.text) + "\"");
}

int TableTextWidth(std::string_view text, const Font* font) {
  const bool fixed = font && (font->family == "fixed" || font->family == "courier");
  if (fixed) return static_cast<int>(text.size()) * 7 * (font->size + 2) / 12;
  return font ? (SansWidth(text) * (font->size + 2) + kLabelSize - 1) / kLabelSize : SansWidth(text);
}

}  // namespace

int Backend::TextWidth(std::string_view text, const Font* font) { return TableTextWidth(text, font); }

std::string LabelShown(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;  // "&x" shows x, "&&" shows '&'
    out += text[i];
  }
  return out;
}

char LabelMnemonic(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    ++i;
  }
  return 0;
}

int TextWidth(std::string_view text) {
  Backend* b = CurrentBackend();
  return b ? b->TextWidth(text, nullptr) : SansWidth(text);
}

int TextWidth(std::string_view text, const Font& font) {
  Backend* b = CurrentBackend();
  return b ? b->TextWidth(text, &font) : TableTextWidth(text, &font);
}

const Font* LabelFont(const WindowState& w, const ControlState& c) {
  if (c.font) return &*c.font;
  return w.fontSet && c.res.kind == Ctl::kStatic ? &w.font : nullptr;
}

void HeadingOverColumn(Window w, int label, int list, std::size_t at, int column) {
  WindowState* ws = FindWindow(w);
  ControlState* heading = FindControl(w, label);
  const ControlState* lines = FindControl(w, list);
  if (!ws || !heading || !lines) return;
  const std::string shown = LabelShown(heading->text);
  const std::string before = shown.substr(0, std::min(at, shown.size()));
  // Where the column's text begins in the window (a list's lines are inset as its widget's).
  const std::string blanks(static_cast<std::size_t>(std::max(column, 0)), ' ');
  const int columnX = lines->res.rect.left + kListTextInset + TextWidth(blanks, ws->font);
  Font font{"system", 0, ws->font.size};
  int left = columnX - kLabelTextInset - TextWidth(before, font);
  while (left < 0 && font.size > kSmallestFontSize) {
    --font.size;
    left = columnX - kLabelTextInset - TextWidth(before, font);
  }
  Rect r = heading->res.rect;
  r.left = std::max(0, left);
  r.width = 2 * kLabelTextInset + TextWidth(shown, font);
  CtlSetFont(w, label, font);
  CtlSetRect(w, label, r);
}

int LabelRoom(Ctl kind, const Rect& r) {
  switch (kind) {
    case Ctl::kStatic: return r.width > 11 ? r.width - 6 : r.width;
    case Ctl::kGroupBox: return r.width - 8;
    case Ctl::kButton: return r.width - 12;
    case Ctl::kDefaultButton: return r.width - std::min(r.height, r.width / 3) - 16;
    case Ctl::kCheckBox:
    case Ctl::kRadio: return r.width - kLabelSize - 4 - 6;
    default: return -1;
  }
}

void FitLayout(WindowRes& res) {
  int right = 0;
  for (const ControlRes& c : res.controls) right = std::max(right, c.rect.left + c.rect.width);
  const int margin = std::max(res.rect.width - right, 10);
  bool grew = false;
  // Widening only moves controls right, so one pass in order settles every label.
  for (std::size_t i = 0; i < res.controls.size(); ++i) {
    const ControlRes c = res.controls[i];
    if (!Labelled(c.kind) || c.text.empty() || c.rect.width <= 0) continue;
    const int need = TextWidth(LabelShown(c.text));
    if (LabelRoom(c.kind, c.rect) >= need) continue;
    // A default button's glyph grows with the button: widen until the label fits.
    Rect wider = c.rect;
    while (LabelRoom(c.kind, wider) < need) wider.width += std::max(1, need - LabelRoom(c.kind, wider));
    const int grow = wider.width - c.rect.width;
    grew = true;
    const int oldRight = c.rect.left + c.rect.width;
    const auto inBand = [&](const Rect& r) { return r.top < c.rect.top + c.rect.height && c.rect.top < r.top + r.height; };
    // What stands right of it on its rows moves over, with the columns those stand in.
    std::vector<int> movedColumns;
    for (const ControlRes& o : res.controls)
      if (o.rect.left >= oldRight && inBand(o.rect)) movedColumns.push_back(o.rect.left);
    for (ControlRes& o : res.controls) {
      const bool column = std::find(movedColumns.begin(), movedColumns.end(), o.rect.left) != movedColumns.end();
      if (o.rect.left == c.rect.left && o.rect.width == c.rect.width) {
        o.rect.width += grow;  // the column it stands in keeps one width
      } else if (column) {
        o.rect.left += grow;
      } else if (o.kind == Ctl::kGroupBox && o.rect.left <= c.rect.left && o.rect.left + o.rect.width >= oldRight) {
        o.rect.width += grow;  // a frame around it
      }
    }
  }
  if (!grew) return;
  right = 0;
  for (const ControlRes& c : res.controls) right = std::max(right, c.rect.left + c.rect.width);
  res.rect.width = std::max(res.rect.width, right + margin);
}

std::vector<std::string> LayoutProblems(Window w) {
  std::vector<std::string> out;
  WindowState* ws = FindWindow(w);
  if (!ws) return out;
  const Rect client{0, 0, ws->res.rect.width, ws->res.rect.height};
  std::vector<const ControlState*> shown;
  for (const ControlState& c : ws->controls)
    if (Visible(c)) shown.push_back(&c);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const ControlState& a = *shown[i];
    if (!Contains(client, a.res.rect)) out.push_back(Name(a) + " lies outside the window");
    const int room = LabelRoom(a.res.kind, a.res.rect);
    if (room >= 0 && !a.text.empty()) {
      const int need = CurrentBackend()->TextWidth(LabelShown(a.text), LabelFont(*ws, a));
      if (need > room)
        out.push_back(Name(a) + " needs " + std::to_string(need) + " pixels, has " + std::to_string(room));
    }
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const ControlState& b = *shown[j];
      if (!Intersect(a.res.rect, b.res.rect)) continue;
      if ((a.res.kind == Ctl::kGroupBox || a.res.kind == Ctl::kTabs) && Contains(a.res.rect, b.res.rect)) continue;
      if ((b.res.kind == Ctl::kGroupBox || b.res.kind == Ctl::kTabs) && Contains(b.res.rect, a.res.rect)) continue;
      out.push_back(Name(a) + " overlaps " + Name(b));
    }
  }
  return out;
}

bool UserMnemonic(Window w, char letter) {
  WindowState* ws = FindWindow(w);
  if (!ws || letter == 0) return false;
  const char want = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  for (std::size_t i = 0; i < ws->controls.size(); ++i) {
    const ControlState& c = ws->controls[i];
    if (!Visible(c) || !Labelled(c.res.kind) || LabelMnemonic(c.text) != want) continue;
    if (c.res.kind != Ctl::kStatic && c.res.kind != Ctl::kGroupBox) {
      if (!c.enabled) continue;
      const int id = c.res.id;
      CtlSetFocus(w, id);
      UserClick(w, id);
      return true;
    }
    // A label gives the focus to the next control that can take it.
    for (std::size_t j = i + 1; j < ws->controls.size(); ++j) {
      const ControlState& next = ws->controls[j];
      if (next.res.kind == Ctl::kStatic || next.res.kind == Ctl::kGroupBox || !Visible(next) || !next.enabled) continue;
      CtlSetFocus(w, next.res.id);
      return true;
    }
  }
  return false;
}

}  // namespace kit
