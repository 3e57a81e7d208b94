#include "printagent/merge/inline_position.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <vector>

#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/merge/inline_field.h"
#include "printagent/merge/itc_commands.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/tab_stops.h"
#include "printagent/render/font_tables.h"
#include "runtime/log.h"
#include "runtime/strutil.h"

namespace {

constexpr double kMicro = 1000000.0;
constexpr double kMicroPerCm = 393700.7874015748;
constexpr int kGraphicField = 5;

struct SavedPosition {
  std::string name;
  int x = 0;
  int y = 0;
};

struct PositionState {
  int left = 0, top = 0, right = 0, bottom = 0;
  int x = 0, y = 0;
  bool explicitSet = false;
  bool fieldDerived = false;
  std::list<SavedPosition> saved;  // newest first
  int bottomLimit = 0;
};
PositionState g_pos;

// Half away from zero, limited to the 32-bit range a position is kept in.
int Round(double v) {
  const double r = v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
  if (!(r == r)) return 0;
  if (r > INT32_MAX) return INT32_MAX;
  if (r < INT32_MIN) return INT32_MIN;
  return static_cast<int>(r);
}

// A quotient with a half added in its own direction (the unit factors).
double Half(double q) { return q >= 0 ? q + 0.5 : q - 0.5; }

// Millionths of an inch a dot, divided out once for each of the (one or two) resolutions
// a job uses: every field's position is turned into them.
double PerDot(int dpi) {
  if (dpi <= 0) return 0;
  struct Known {
    int dpi = 0;
    double perDot = 0;
  };
  static std::array<Known, 2> known;
  for (const Known& k : known)
    if (k.dpi == dpi) return k.perDot;
  known[1] = known[0];
  known[0] = {dpi, kMicro / dpi};
  return known[0].perDot;
}

// An offset in millionths of an inch in dots, as Round(offset * dpi / kMicro); no offset
// needs no division.
int OffsetDots(int offset, int dpi) { return offset == 0 ? 0 : Round(offset * dpi / kMicro); }

int ActiveOffset(int v) { return v == kUnsetOffset ? 0 : v; }

bool MovesCursor() {
  const int lang = Job().OutputLanguage;
  return lang != kLangMetacode && lang != kLangDPL && lang != kLangIPL && lang != kLangZPL;
}

void MoveDevice() {
  long dx = 0, dy = 0;
  GetCurrentPositionDots(dx, dy);
  if (MovesCursor()) EmitCursorMove(static_cast<int>(dx), static_cast<int>(dy), Job().currentFont);
}

bool IsNumberWord(const std::string& w) {
  return !w.empty() && std::string_view(".0123456789+-").find(w[0]) != std::string_view::npos;
}

bool IsKeyword(const std::string& w) {
  for (const char* k : {"SAVE", "RESTORE", "RELATIVE", "ABSOLUTE", "UP", "DOWN", "RIGHT", "LEFT", "DOTS", "IN", "CM",
                        "LINES", "CHARS"})
    if (StrEqualNoCase(w, k)) return true;
  return false;
}

std::vector<std::string> ArgumentWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    std::size_t e = i;
    while (e < text.size() && text[e] != ' ' && text[e] != '\t' && text[e] != '\n') ++e;
    if (e > i) words.push_back(text.substr(i, e - i));
    i = e;
  }
  return words;
}

int Fail(const char* text) {
  MsgReportStr(-151, text);
  return -151;
}

}  // namespace

void UpdatePrintableArea() {
  const JobState& j = Job();
  if (j.curpage < 0 || static_cast<std::size_t>(j.curpage) >= j.formpages.size()) return;
  const FormPage& p = j.formpages[static_cast<std::size_t>(j.curpage)];
  if (p.originUnset) return;
  g_pos.left = p.originX;
  g_pos.top = p.originY;
  g_pos.right = p.originX + p.printWidth;
  g_pos.bottom = p.originY + p.printHeight;
}

int GetPrintableLeft() { return UpdatePrintableArea(), g_pos.left; }
int GetPrintableTop() { return UpdatePrintableArea(), g_pos.top; }
int GetPrintableRight() { return UpdatePrintableArea(), g_pos.right; }
int GetPrintableBottom() { return UpdatePrintableArea(), g_pos.bottom; }

int GetPrintableArea(long& left, long& top, long& right, long& bottom) {
  UpdatePrintableArea();
  left = g_pos.left;
  top = g_pos.top;
  right = g_pos.right;
  bottom = g_pos.bottom;
  return 0;
}

void SetCurrentPosition(int x, int y) {
  g_pos.x = x;
  g_pos.y = y;
  g_pos.explicitSet = false;
  g_pos.fieldDerived = false;
}

// Only the flags, as SetPositionFromField: with the explicit flag cleared, the next read
// (GetCurrentPosition) finds the position again from the current field and overwrites
// x and y, and every other path that reads them (RestorePosition, PositionCommand) writes
// them first, so a position converted and stored here would never be looked at. The
// drivers call this for every field they print.
void SetCurrentPositionDots(int /*x*/, int /*y*/) {
  g_pos.explicitSet = false;
  g_pos.fieldDerived = false;
}

namespace {

// All a field's position is found from, and the position: the merge asks again for the
// same field and line several times a record.
struct FieldPositionInputs {
  int xoff = 0, yoff = 0, lines = 0, xdpi = 0, ydpi = 0;
  int fieldX = 0, fieldY = 0, spacing = 0, rotation = 0;
  bool graphic = false;
  int width = 0, height = 0;
  bool operator==(const FieldPositionInputs&) const = default;
};
struct FieldPositionMemo {
  bool valid = false;
  FieldPositionInputs inputs;
  int x = 0, y = 0;
};
FieldPositionMemo g_fieldPosition;

void FindFieldPosition(const FieldPositionInputs& in) {
  double x = OffsetDots(in.xoff, in.xdpi) + static_cast<double>(in.fieldX);
  double y = std::trunc(in.lines * static_cast<double>(in.spacing) * 0.01 + 0.5) + in.fieldY +
             OffsetDots(in.yoff, in.ydpi);
  if (in.graphic) {
    switch (in.rotation) {
      case 90: y -= in.width; break;
      case 180: x -= in.width; y -= in.height; break;
      case 270: x -= in.height; break;
      default: break;
    }
  }
  g_pos.x = Round(x * PerDot(in.xdpi));
  g_pos.y = Round(y * PerDot(in.ydpi));
}

// The position from the current field (or the active offsets) as the job state now
// gives it.
void FindPositionFromField() {
  const JobState& j = Job();
  const int xoff = ActiveOffset(j.active.xoffset), yoff = ActiveOffset(j.active.yoffset);
  // The current field and its detail, as ItcCurrentField and ItcCurrentFieldDetail give
  // them, from one look at the page.
  const FormPage* page = CurrentFormPage();
  const auto index = static_cast<std::size_t>(j.curfield);
  const bool inPage = page != nullptr && j.curfield >= 0;
  const FormField* f = inPage && index < page->fields.size() ? &page->fields[index] : nullptr;
  if (f == nullptr) {
    g_pos.x = xoff;
    g_pos.y = yoff;
  } else {
    const FieldDetail* d = index < page->details.size() ? &page->details[index] : nullptr;
    FieldPositionInputs in{xoff, yoff, std::max(j.fieldPosition[0], 0), j.xdpi, j.ydpi, f->x, f->y,
                           f->lineSpacing100, f->rotation, d != nullptr && d->values[2] == kGraphicField};
    if (in.graphic) in.width = d->values[0], in.height = d->values[1];
    FieldPositionMemo& memo = g_fieldPosition;
    if (memo.valid && memo.inputs == in) {
      g_pos.x = memo.x;
      g_pos.y = memo.y;
    } else {
      FindFieldPosition(in);
      memo = {true, in, g_pos.x, g_pos.y};
    }
  }
}

}  // namespace

// Only the flags: a position that is not explicit is found again from the job state at
// every read (GetCurrentPosition), so what it would be now is never looked at. The merge
// calls this for each field and line, and mostly nothing reads the position before the
// next call.
int SetPositionFromField() {
  g_pos.explicitSet = false;
  g_pos.fieldDerived = true;
  return 0;
}

void GetCurrentPosition(int& x, int& y) {
  if (!g_pos.explicitSet) {
    FindPositionFromField();
    g_pos.fieldDerived = true;
  }
  x = g_pos.x;
  y = g_pos.y;
}

int GetCurrentPositionDots(long& x, long& y) {
  int mx = 0, my = 0;
  GetCurrentPosition(mx, my);
  const JobState& j = Job();
  x = Round(j.xdpi * static_cast<double>(mx) / kMicro);
  y = Round(j.ydpi * static_cast<double>(my) / kMicro);
  return 0;
}

int MoveToCurrentPosition() {
  const int lang = Job().OutputLanguage;
  if (!g_pos.fieldDerived || lang == kLangZPL || lang == kLangDPL || lang == kLangIPL) return 0;
  long x = 0, y = 0;
  GetCurrentPositionDots(x, y);
  MoveCursor(static_cast<int>(x), static_cast<int>(y), Job().currentFont);
  return 0;
}

void SaveCurrentPosition() {
  int x = 0, y = 0;
  GetCurrentPosition(x, y);
  Job().active.xoffset = x;
  Job().active.yoffset = y;
}

bool PositionIsExplicit() { return g_pos.explicitSet; }
bool PositionIsFieldDerived() { return g_pos.fieldDerived; }
bool PositionFollowsField() { return !g_pos.explicitSet && g_pos.fieldDerived; }

void SavePosition(const std::string& name) {
  int x = 0, y = 0;
  GetCurrentPosition(x, y);
  for (SavedPosition& s : g_pos.saved)
    if (StrEqualNoCase(s.name, name)) {
      s.x = x;
      s.y = y;
      return;
    }
  g_pos.saved.push_front({name, x, y});
}

bool GetSavedPosition(const std::string& name, int& x, int& y) {
  for (const SavedPosition& s : g_pos.saved)
    if (StrEqualNoCase(s.name, name)) {
      x = s.x;
      y = s.y;
      return true;
    }
  return false;
}

void RestorePosition(const std::string& name) {
  int x = 0, y = 0;
  GetCurrentPosition(x, y);
  GetSavedPosition(name, x, y);
  g_pos.x = x;
  g_pos.y = y;
  g_pos.explicitSet = true;
  g_pos.fieldDerived = false;
  MoveDevice();
}

void FreeSavedPositions() { g_pos.saved.clear(); }

void SetPageBottomLimit(int y) { g_pos.bottomLimit = y; }
int GetPageBottomLimit() { return g_pos.bottomLimit; }

void ResetPrintPosition() { g_pos = PositionState{}; }

// Words (blank, TAB or LF separated, any case):
//   SAVE name | RESTORE name
//   [ABSOLUTE|RELATIVE] x y [unit]     x, y: numbers, or saved-position names
//   UP|DOWN|RIGHT|LEFT n [unit]        a relative motion
// Units: DOTS (also no word or another word), IN, CM, LINES (the field's line spacing,
// else the current font's line pitch), CHARS (the current font's character pitch). A
// saved-position name is counted in millionths of an inch, not shifted by the printable
// area, and makes both factors 1.
int PositionCommand(const char* argument) {
  const char* text = argument != nullptr ? argument : "";
  const std::vector<std::string> w = ArgumentWords(text);
  if (w.empty()) return Fail(text);
  JobState& j = Job();
  if (StrEqualNoCase(w[0], "SAVE") || StrEqualNoCase(w[0], "RESTORE")) {
    if (w.size() < 2) return Fail(text);
    if (StrEqualNoCase(w[0], "SAVE")) SavePosition(w[1]);
    else RestorePosition(w[1]);
    return 0;
  }
  int cx = 0, cy = 0;
  GetCurrentPosition(cx, cy);
  bool relative = false, xNamed = false, named = false;
  double x = 0, y = 0;
  std::size_t k = 0;
  const std::string& first = w[0];
  const int mx = StrEqualNoCase(first, "RIGHT") ? 1 : StrEqualNoCase(first, "LEFT") ? -1 : 0;
  const int my = StrEqualNoCase(first, "DOWN") ? 1 : StrEqualNoCase(first, "UP") ? -1 : 0;
  if (mx != 0 || my != 0) {
    if (w.size() < 2 || !IsNumberWord(w[1])) return Fail(text);
    const double n = std::strtod(w[1].c_str(), nullptr);
    relative = true;
    x = mx * n;
    y = my * n;
    k = 2;
  } else {
    if (StrEqualNoCase(first, "RELATIVE")) {
      relative = true;
      k = 1;
    } else if (StrEqualNoCase(first, "ABSOLUTE")) {
      k = 1;
    }
    if (k >= w.size()) return Fail(text);
    // x: a number, or a saved position (which gives both coordinates).
    if (IsNumberWord(w[k])) {
      x = std::strtod(w[k].c_str(), nullptr);
    } else if (!IsKeyword(w[k])) {
      int sx = cx, sy = cy;
      GetSavedPosition(w[k], sx, sy);
      x = sx;
      y = sy;
      xNamed = named = true;
    } else {
      return Fail(text);
    }
    ++k;
    if (k >= w.size()) return Fail(text);
    if (IsNumberWord(w[k])) {
      y = std::strtod(w[k].c_str(), nullptr);
    } else if (!IsKeyword(w[k])) {
      int sx = cx, sy = cy;
      GetSavedPosition(w[k], sx, sy);
      y = sy;
      named = true;
    } else {
      return Fail(text);
    }
    ++k;
  }
  // Unit factors.
  const double dotX = Half(PerDot(j.xdpi)), dotY = Half(PerDot(j.ydpi));
  double fx = dotX, fy = dotY;
  const std::string unit = k < w.size() ? w[k] : "";
  if (StrEqualNoCase(unit, "IN")) {
    fx = fy = kMicro;
  } else if (StrEqualNoCase(unit, "CM")) {
    fx = fy = kMicroPerCm;
  } else if (StrEqualNoCase(unit, "LINES")) {
    const FormField* f = ItcCurrentField();
    const double pitch = f != nullptr ? f->lineSpacing100 * 0.01 : GetFontLinePitch(j.currentFont);
    fy = Half(pitch * PerDot(j.ydpi));
  } else if (StrEqualNoCase(unit, "CHARS")) {
    fx = Half(GetFontCharPitch(j.currentFont) * PerDot(j.xdpi));
  }
  if (named) fx = fy = 1;
  x *= fx;
  y *= fy;
  if (relative) {
    x += cx;
    y += cy;
  } else {
    UpdatePrintableArea();
    if (!xNamed) x -= Half(g_pos.left * PerDot(j.xdpi));
    if (!named) y -= Half(g_pos.top * PerDot(j.ydpi));
  }
  SetCurrentPosition(Round(x), Round(y));
  g_pos.explicitSet = true;
  MoveDevice();
  return 0;
}
