#include "printagent/render/text_field.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/merge/attribute_runs.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/deferred.h"
#include "printagent/merge/format_stack.h"
#include "printagent/merge/groups_events.h"
#include "printagent/merge/inline_attributes.h"
#include "printagent/merge/inline_position.h"
#include "printagent/merge/inline_walk.h"
#include "printagent/merge/itc_commands.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/tab_stops.h"
#include "printagent/render/font_tables.h"
#include "printagent/render/line_rules.h"
#include "printagent/render/rounded_ratio.h"
#include "printagent/render/text_decorations.h"
#include "printagent/render/text_measure.h"
#include "runtime/log.h"
#include "runtime/symset.h"

namespace {

constexpr int kLangSelectsEveryLine = 90;
constexpr int kReformatO = 0;
constexpr int kReformatF = 3;
constexpr int kReformatY = 4;
constexpr int kReformatT = 5;
constexpr int kReformatB = 6;
constexpr int kFieldUsedAgain = 7;
constexpr int kEventUsedAgain = 7;
constexpr int kEventFieldEntry = 1;

// The drawing position and what the device has selected (-1: select again).
struct DrawState {
  int x = 0;
  int y = 0;
  int baseline = 0;
  int font = -1;
  int colour = -1;
};
DrawState g_draw;
// The top of the text just drawn, and the advance of its last line.
int g_drawTop = 0;
int g_lastAdvance = 0;

// A field printed in pieces in a reformat mode other than O (the text around the control
// commands that an enhanced rich value's paragraph ends run, printed one after the other
// into the same field): where the next piece starts, below the lines of the pieces
// before it, and whether the last of those lines is still open (a piece that begins with
// a line end ends it: the piece's first, empty line is that line).
struct Continuation {
  int pagesBegun = -1;  // the job's pages when it began: a page begun anew starts again
  int page = -1, field = -1;
  bool started = false;  // a piece went into the field
  int dots = 0;
  int lastAdvance = 0;  // of the last line, while it is open
  bool lineOpen = false;
  bool full = false;  // lines of a piece were left out: the field takes no more
};
Continuation g_continue;
int g_piecesOn = 0;  // flushes under way: only a pending field's flush prints in pieces
// Whether the text that does not fit is carried over by the caller (the pending field in
// mode Y), whose page flow then names the full field as it moves on.
bool g_restCarried = false;
OverflowPosition g_overflow;

double Radians(int degrees) { return degrees * std::numbers::pi / 180.0; }

// The positions are worked out where they are used, at every line drawn; an angle that is
// not a multiple of 90 degrees takes the long way, out of line.
void ToBaselineAtAngle(int rotation, int baseline, int& x, int& y) {
  x += static_cast<int>(std::sin(Radians(rotation)) * baseline);
  y += static_cast<int>(std::cos(Radians(rotation)) * baseline);
}
int StartYAtAngle(int y0, int rot, int mx, int my) {
  return static_cast<int>(y0 - std::sin(Radians(rot)) * mx + std::cos(Radians(rot)) * my);
}
int StartXAtAngle(int x0, int rot, int mx, int my) {
  return static_cast<int>(x0 + std::cos(Radians(rot)) * mx + std::sin(Radians(rot)) * my);
}

// The point (along, across) moved to the baseline for the rotation.
inline void ToBaseline(int rotation, int baseline, int& x, int& y) {
  switch (rotation) {
    case 0: y += baseline; break;
    case 90: x += baseline; break;
    case 180: y -= baseline; break;
    case 270: x -= baseline; break;
    default: ToBaselineAtAngle(rotation, baseline, x, y);
  }
}

inline int Millionths(int64_t a, int b) {
  // Both factors well inside 2^24: the product is exact in a double, whose quotient by a
  // million is then rounded correctly and lies no closer than a millionth to a half
  // unless it is one; so integer rounding, half away from zero, gives what lround gives.
  constexpr int64_t kExact = int64_t{1} << 24;
  if (a > -kExact && a < kExact && b > -kExact && b < kExact) {
    // The magnitude is divided unsigned: a constant divisor of an unsigned dividend is a
    // multiplication, where the signed quotient of either sign became a division
    // instruction (this runs for every line drawn).
    const int64_t n = a * b;
    const uint64_t magnitude = n >= 0 ? static_cast<uint64_t>(n) : static_cast<uint64_t>(-n);
    const auto rounded = static_cast<int64_t>((magnitude + 500000) / 1000000);
    return static_cast<int>(n >= 0 ? rounded : -rounded);
  }
  return static_cast<int>(std::lround(static_cast<double>(a) * b / 1000000.0));
}

inline int StartY(int y0, int W, int H, int T, int L0, int kind, int rot, int mx, int my) {
  int F = 0;
  switch (rot) {
    case 90: F = L0 - W + my; break;
    case 180: F = T - H - my; break;
    case 270: F = W - L0 - my; break;
    default: F = H - T;
  }
  if ((kind & kKindRight) != 0 && rot == 90) return y0 + W + F;
  if ((kind & kKindRight) != 0 && rot == 270) return y0 + F - W;
  if ((kind & kKindCentre) != 0 && (rot == 90 || rot == 270)) return y0 + F / 2;
  const int G = std::max(F, 0);
  if ((kind & kKindMiddle) != 0) return y0 + G / 2;
  if ((kind & kKindBottom) != 0) return y0 + G - my;
  switch (rot) {
    case 180: return y0 - my;
    case 0: return y0 + my;
    case 90: return y0 - mx;
    case 270: return y0 + mx;
    default: return StartYAtAngle(y0, rot, mx, my);
  }
}

inline int StartX(int x0, int W, int Lw, int kind, int rot, int mx, int my) {
  int E = 0;
  switch (rot) {
    case 90: E = mx; break;
    case 180: E = Lw - W + mx; break;
    case 270: E = -mx; break;
    default: E = W - Lw - mx;
  }
  if ((kind & kKindRight) != 0) return rot == 180 ? x0 + W + E : x0 + E;
  if ((kind & kKindCentre) != 0) return x0 + E / 2;
  switch (rot) {
    case 180: return x0 - mx;
    case 0: return x0 + mx;
    case 90: return x0 + my;
    case 270: return x0 - my;
    default: return StartXAtAngle(x0, rot, mx, my);
  }
}

void UseColour(int colour) {
  g_draw.colour = colour;
  SelectColour(colour);
}

void CopyRuns(std::vector<AttrRun>& into, std::span<const AttrRun> runs) { into.assign(runs.begin(), runs.end()); }

// Most fields have no runs of any kind, and their kept tables are empty from the field
// before: then there is nothing to copy (a test small enough to be made in place, on the
// count of runs in use that AttrRuns gives the runs by).
inline void AssignRuns(std::vector<AttrRun>& into, const AttrRunList& list) {
  if (list.count != 0 || !into.empty()) CopyRuns(into, AttrRuns(list));
}

// An object made again in place for every field, so that its tables keep their room from
// the field before; a field drawn while one is drawn gets one of its own, made only then
// (an empty object's tables still cost their making and their end at every field).
template <typename T>
struct Kept {
  T object;
  bool inUse = false;
};
template <typename T>
class KeptUse {
 public:
  explicit KeptUse(Kept<T>& kept) : kept_(kept), mine_(!kept.inUse) {
    if (mine_)
      kept_.inUse = true;
    else
      own_.emplace();
  }
  ~KeptUse() {
    if (mine_) kept_.inUse = false;
  }
  KeptUse(const KeptUse&) = delete;
  KeptUse& operator=(const KeptUse&) = delete;
  T& Get() { return mine_ ? kept_.object : *own_; }

 private:
  Kept<T>& kept_;
  bool mine_;
  std::optional<T> own_;
};
Kept<LayoutAttributes> g_keptAttributes;
Kept<Layout> g_keptLayout;

// The layout's advance for the last resolution and line spacing drawn with.
constinit RoundedRatio g_advanceParam(100000.0);

// The name as the string pool keeps it (its pages stay where they are).
const char* PooledName(int nameId) {
  const char* name = nameId > 0 ? StrPoolGet(nameId) : nullptr;
  return name != nullptr ? name : "";
}

void DrawTextLine(std::string_view T, const TextLine& line, const TextFieldRequest& r) {
  if (line.length == 0 || line.font == 0) return;
  if (line.font != g_draw.font || Job().OutputLanguage == kLangSelectsEveryLine) SelectTextFont(line.font);
  if (line.colour != g_draw.colour) UseColour(line.colour);
  const LayoutRequest& L = r.layout;
  int x = StartX(r.x, L.boxWidth, line.width, L.kind, r.rotation, L.marginX, L.marginY);
  int y = g_draw.y;
  ToBaseline(r.rotation, g_draw.baseline, x, y);
  SendTextLine(T.data() + line.start, static_cast<std::size_t>(line.length), x, y, r.rotation, g_draw.colour);
}

int DrawJustifiedLine(std::string_view T, const TextLine& line, bool lastWithMore, const TextFieldRequest& r,
                      Layout& layout) {
  if (SplitLineIntoRuns(T, line, r.layout, layout) == 0) return 0;
  std::vector<TextRun>& runs = layout.runs;
  const LayoutRequest& L = r.layout;
  int extra = L.boxWidth - 2 * L.marginX - line.width;
  bool justify = line.justify != 0;
  if (r.reformat == kReformatT && lastWithMore && line.chars >= r.charsPerLine) justify = false;
  int stretched = line.width;
  if (justify && extra > 0) {
    // Gaps: runs that start after a blank, from the last indent (a run of no bytes) on.
    std::size_t from = 0;
    for (std::size_t j = 0; j < runs.size(); ++j)
      if (runs[j].length == 0) from = j + 1;
    std::vector<std::size_t> gaps;
    for (std::size_t j = std::max<std::size_t>(from, 1); j < runs.size(); ++j)
      if (runs[j].length > 0 && runs[j].start > 0 && T[static_cast<std::size_t>(runs[j].start) - 1] == ' ') gaps.push_back(j);
    int left = static_cast<int>(gaps.size());
    // From the last gap backwards, so that a remainder goes to the earlier gaps.
    for (auto g = gaps.rbegin(); g != gaps.rend(); ++g, --left) {
      const int add = extra / left;
      runs[*g - 1].width += add;
      extra -= add;
      stretched += add;
    }
  }
  int x = StartX(r.x, L.boxWidth, stretched, L.kind, r.rotation, L.marginX, L.marginY);
  int y = g_draw.y;
  ToBaseline(r.rotation, g_draw.baseline, x, y);
  for (const TextRun& run : runs) {
    // A run without text (an indent) moves the position only.
    if (run.length > 0 && run.font != g_draw.font) SelectTextFont(run.font);
    if (run.length > 0 && run.colour != g_draw.colour) UseColour(run.colour);
    if (g_draw.font > 0 && run.length > 0)
      DrawTextRun(x, y, T.substr(static_cast<std::size_t>(run.start), static_cast<std::size_t>(run.length)), run.width,
                  run.underline, r.rotation, g_draw.colour);
    if (r.rotation == 90 || r.rotation == 270)
      y += run.width;
    else
      x += run.width;
  }
  return 1;
}

// Whether the in-line text commands recorded no attribute run of any kind.
bool NoAttributeRuns() { return !AnyAttributeRuns(); }

// DrawTextField for the common value, with no attribute runs (the request has none): one
// line of one-byte characters in the field's font, not justified, that BreakLines would
// lay out alone (LayOutAsOneLine). The same line drawn and the same state left, without
// the line table; none, with nothing done, for any other value.
std::optional<int> DrawOneLineText(std::string_view T, const TextFieldRequest& r, OverflowPosition& overflow) {
  const LayoutRequest& L = r.layout;
  // A line in no font of its own or justified is drawn run by run.
  if (L.font < 0 || (L.kind & kKindJustifyAll) == kKindJustifyAll) return std::nullopt;
  OneLineShape shape;
  if (!LayOutAsOneLine(T, L, shape)) return std::nullopt;
  // Below lines printed before, a line that does not fit is left out the long way.
  if (r.mayDrawNone && shape.height > L.boxHeight) return std::nullopt;
  g_draw.font = Job().currentFont;
  g_draw.colour = GetDeviceColour();
  // All of it is drawn; every byte is a character.
  const int length = static_cast<int>(T.size());
  overflow.offset = length;
  overflow.charIndex = length;
  overflow.handled = false;
  overflow.rest.clear();
  g_lastAdvance = shape.advance;
  g_draw.y = StartY(r.y, L.boxWidth, L.boxHeight, shape.height, shape.width, L.kind, r.rotation, L.marginX,
                    L.marginY);
  g_drawTop = g_draw.y;
  g_draw.x = r.x;
  g_draw.baseline = BaselineOffset(L.font, shape.advance, L.advanceMode);
  TextLine line;
  line.length = length;
  line.chars = length;
  line.width = shape.width;
  line.font = L.font;
  line.advance = shape.advance;
  DrawTextLine(T, line, r);
  g_draw.y += shape.advance;
  return 1;
}

}  // namespace

void SelectTextFont(int font) {
  g_draw.font = font;
  SelectDeviceFont(font);
}
void ResetCurrentFont() { g_draw.font = -1; }
void ResetCurrentColour() {
  // The device's colour is not known either (a new page): the next text selects it.
  g_draw.colour = -1;
  ResetDeviceColour();
}

int SendTextLine(const char* text, std::size_t length, int x, int y, int rotation, int colour) {
  // The text is in the field's set: the output language converts it into the set of the
  // font it selected.
  return OutputFieldText(text, length, std::max(x, 0), std::max(y, 0), rotation, colour);
}

int DrawTextRun(int x, int y, std::string_view text, int width, int D, int rotation, int colour) {
  std::size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  int rc = 0;
  if (n > 0) rc = SendTextLine(text.data(), n, x, y, rotation, colour);
  if (rotation != 0 || (D & 31) == 0) return rc;
  const JobState& j = Job();
  const DecorationSettings& s = TextDecorationSettings(j.ydpi);
  const int measured = MeasureRun(text, n, g_draw.font);
  for (const DecorationLine& d : DecorationLines(s, D, x, y, measured, width, GetFontPointSize(g_draw.font),
                                                 GetFontLinePitch(g_draw.font), j.OutputLanguage)) {
    const int drawn = DrawLineAsRule(d.x, d.y, d.x + d.length, d.y, d.thickness, colour);
    if (drawn < 0) rc = drawn;
  }
  ResetCurrentColour();
  return rc;
}


int RoundedMillionths(int64_t a, int b) { return Millionths(a, b); }

int BaselineOffset(int font, int A, int M) {
  const JobState& j = Job();
  const int R = j.ydpi;
  if (M != 0) {
    if (A * 8 <= R) return A - A / 5;
    if (A <= R * 0.18050541516245489) return A - A / 4;
    return A - A / 3;
  }
  // The font's entries looked up once (as GetFontLinePitch, GetFontSymSet and
  // GetFontPointSize give them): this runs for every line drawn.
  const auto i = static_cast<std::size_t>(font);
  const FontDef* def = font >= 0 && i < j.regularFonts.size() ? &j.regularFonts[i] : nullptr;
  const int P = def != nullptr ? def->height : 0;
  if (j.regularFontInfo.empty() || j.active.UseOldFontBaseline == 1) return (3 * P + 2) / 4;
  if (j.OutputLanguage == kLangIPL) return 0;
  const int set = def != nullptr ? def->symbolSet : 0;
  if (set == 20) return P;
  if (set == kSymSetShiftJIS) {
    if (j.OutputLanguage == 16) return 97 * P / 100;
    if (j.OutputLanguage == 2) return 90 * P / 100;
    return 86 * P / 100;
  }
  const int S = font >= 0 && i < j.regularFontInfo.size() ? j.regularFontInfo[i].S : 0;
  const int k = S <= 90 ? 100 : S <= 130 ? 260 : 300;
  return P - Millionths(static_cast<int64_t>(k) * S, R);
}



int TextStartY(int y0, int W, int H, int T, int L0, int kind, int rot, int mx, int my) {
  return StartY(y0, W, H, T, L0, kind, rot, mx, my);
}

int LineStartX(int x0, int W, int Lw, int kind, int rot, int mx, int my) { return StartX(x0, W, Lw, kind, rot, mx, my); }

const OverflowPosition& TextFieldOverflow() { return g_overflow; }
void ClearTextFieldOverflow() { g_overflow = OverflowPosition{}; }

std::optional<TextFieldPlan> PlanTextField(TextHolder& value, const FormField& field) {
  JobState& j = Job();
  const MergeOptions& a = j.active;
  const int mode = a.reformat;
  static const std::string kNoValue;
  const std::string& V = value ? *value : kNoValue;
  // As a new OverflowPosition, in place.
  g_overflow.offset = 0;
  g_overflow.charIndex = 0;
  g_overflow.handled = false;
  g_overflow.rest.clear();
  j.textFieldState = 0;
  // Made where it is returned: its strings are not moved.
  std::optional<TextFieldPlan> planned(std::in_place);
  TextFieldPlan& plan = *planned;
  // 1. Wrapping and alignment by the reformat mode.
  plan.wrap = mode >= 2 || (field.kind & kKindJustify) != 0;
  if (field.lines == 1 && (mode == kReformatF || (mode == kReformatT && a.TruncFirstLine != 1))) plan.wrap = false;
  plan.kind = field.kind;
  if (mode == kReformatO) plan.kind &= ~(kKindMiddle | kKindBottom);
  // 2. A value that begins with a control command is not text: it is queued whole.
  ResetITCState();
  if (ITCIsTextCommand(V) == 0) {
    AppendDeferredCommands(V.c_str());
    planned.reset();
    return planned;
  }
  // 3. Events that take the value over (when events may fire at all: the field's name is
  // looked up only then).
  const int nameId = field.nameId;
  // The action took the value with it: no line of the field is used (the merge loop then
  // leaves the field's line where it was, for the action's text).
  auto consumed = [&] {
    g_overflow = OverflowPosition{static_cast<int>(V.size()), static_cast<int>(SymSetCharCount(V, a.fieldsymbolset)),
                                  true, {}};
    j.textFieldState = 1;
    planned.reset();
  };
  if (mode == kReformatO) {
    // The overflow step is left out where it could only confirm the line the data stream
    // found for the field (the line fits and the position already follows the field): it
    // would then change nothing and give 0.
    const FormStepTable& steps = FormSteps();
    const bool confirmsOnly = steps.FieldLineFits() && PositionFollowsField();
    if (!confirmsOnly && steps.OverflowToNextPage() == kFieldUsedAgain &&
        FireEvent(kEventUsedAgain, nullptr, V.c_str())) {
      consumed();
      return planned;
    }
    if (j.fieldlines < 1 && EventsMayFire() && FireEvent(kEventFieldEntry, PooledName(nameId), V.c_str())) {
      consumed();
      return planned;
    }
  }
  // 4. The in-line commands; the text from the first deferred command on is not drawn.
  ITCStopPosition stop{-1, -1};
  if (ItcOn()) {
    TextHolder text = V;
    if (ProcessITCText(text, stop) != 1) {
      planned.reset();
      return planned;
    }
    // The holder keeps the walked text: the overflow position counts in it.
    value = std::move(text);
  } else if (!value) {
    value.emplace();
  }
  // The plan reads the holder's text; it is copied only when drawing changes it.
  const std::string_view walked = value ? std::string_view(*value) : std::string_view();
  plan.holder = value ? &*value : nullptr;
  plan.drawnLength = walked.size();
  if (stop.offset >= 0 && static_cast<std::size_t>(stop.offset) <= walked.size()) {
    plan.rest.assign(walked.substr(static_cast<std::size_t>(stop.offset)));
    plan.drawnLength = static_cast<std::size_t>(stop.offset);
  }
  // 5. Tabs are blanks in aligned and justified fields.
  const std::string_view drawn = walked.substr(0, plan.drawnLength);
  if (plan.kind != 0 && plan.kind != kKindMiddle && plan.kind != kKindBottom &&
      drawn.find('\t') != std::string_view::npos) {
    plan.changed.assign(drawn);
    plan.useChanged = true;
    for (char& c : plan.changed)
      if (c == '\t') c = ' ';
  }
  return planned;
}

namespace {

// Whether the continuation is the current field's, on the page as it was begun.
bool ContinuesCurrentField() {
  const JobState& j = Job();
  return g_continue.pagesBegun == j.numpagesprinted && g_continue.page == j.curpage && g_continue.field == j.curfield;
}

}  // namespace

void StartTextFieldPieces() { g_continue = Continuation{}; }
void TextFieldPieces(bool on) {
  g_piecesOn = std::max(0, g_piecesOn + (on ? 1 : -1));
  g_continue = Continuation{};
}
bool TextFieldPiecesGoOn() { return g_piecesOn > 0 && g_continue.started && ContinuesCurrentField(); }
void TextFieldRestCarriedOver(bool carried) { g_restCarried = carried; }

int DrawPlannedTextField(const TextFieldPlan& plan, const FormField& field, int xOffset, int yOffset) {
  JobState& j = Job();
  const int mode = j.active.reformat;
  const int kind = plan.kind;
  const std::string_view drawn = plan.Drawn();
  const std::string& rest = plan.rest;
  // A piece of a field printed in pieces goes below the pieces before it (top-aligned,
  // unrotated fields, in the modes whose field offset does not count lines).
  const bool pieces =
      g_piecesOn > 0 && mode > kReformatO && field.rotation == 0 && (kind & (kKindMiddle | kKindBottom)) == 0;
  if (pieces && !ContinuesCurrentField()) {
    g_continue = Continuation{};
    g_continue.pagesBegun = j.numpagesprinted;
    g_continue.page = j.curpage;
    g_continue.field = j.curfield;
  }
  if (pieces && drawn == "\n" && g_continue.lineOpen) {
    // Only the end of the open line: nothing to draw, the next piece starts below it.
    g_continue.lineOpen = false;
    g_overflow.offset = 1;
    g_overflow.charIndex = 1;
    g_overflow.rest.clear();
    if (!rest.empty() && ITCIsControlCommand(rest) != 0) AppendDeferredCommands(rest.c_str());
    return 1;
  }
  if (pieces && g_continue.full) {
    // The field is full: none of the piece fits, as none of the lines that did not fit
    // before it did (they were named once, and are left out or carried on with them).
    g_overflow.offset = 0;
    g_overflow.charIndex = 0;
    g_overflow.rest = std::string(drawn) + rest;
    if (ItcOn()) SetITCStatesToChars(0);
    return 0;
  }
  // A piece that begins with the end of the line the piece before left open starts on
  // that line: its first line, empty, is that line.
  int below = pieces ? g_continue.dots : 0;
  if (pieces && g_continue.lineOpen && !drawn.empty() && drawn.front() == '\n')
    below = std::max(0, below - g_continue.lastAdvance);
  int boxX = field.x;
  if ((kind & kKindRight) != 0 && field.rotation == 0) boxX -= field.width;
  // What takes a call is found before the request is made: made around the calls, its
  // members' initial zeros are written by a string instruction whose start-up costs more
  // than the stores themselves.
  const int advanceParam = field.lineSpacing100 > 0 ? g_advanceParam.Of(j.ydpi, field.lineSpacing100) : 0;
  const int advanceMode = GetVariableLeadingMode();
  TextFieldRequest r;
  LayoutRequest& L = r.layout;
  L.resolution = j.ydpi;
  L.advanceParam = advanceParam;
  L.wrap = plan.wrap;
  L.boxWidth = field.width;
  L.boxHeight = std::max(0, field.depth - below);
  L.font = field.font;
  L.kind = kind;
  L.advanceMode = advanceMode;
  r.rotation = field.rotation;
  r.x = boxX + xOffset;
  r.y = field.y + yOffset + below;
  r.fieldName = nullptr;
  r.fieldNameId = field.nameId;
  r.reformat = mode;
  r.charsPerLine = field.charsPerLine;
  r.mayDrawNone = below > 0;
  // Written in place: the position is read only once the field is output, and it stays
  // as the plan cleared it when the layout fails.
  OverflowPosition& overflow = g_overflow;
  std::optional<int> drawnLines = NoAttributeRuns() ? DrawOneLineText(drawn, r, overflow) : std::nullopt;
  if (!drawnLines) {
    // 6. The layout with the in-line attribute runs.
    KeptUse<LayoutAttributes> keptAttributes(g_keptAttributes);
    LayoutAttributes& attributes = keptAttributes.Get();
    AssignRuns(attributes.fonts, FontRuns());
    AssignRuns(attributes.underline, UnderlineRuns());
    AssignRuns(attributes.colour, ColourRuns());
    AssignRuns(attributes.indent, IndentRuns());
    AssignRuns(attributes.subSuper, SubSuperRuns());
    // The job's tab stops stay as they are while the field is laid out and drawn.
    const std::span<const int> stops = TabStopsInUseView();
    attributes.tabStops = stops;
    attributes.indentStops = stops;
    L.attributes = &attributes;
    drawnLines = DrawTextField(drawn, r, overflow);
  }
  int lines = *drawnLines;
  // 7. The state at the first character not drawn, for the text that follows.
  const bool allDrawn = overflow.offset >= static_cast<int>(drawn.size());
  // A data line whose in-line text ends in a new line (\n.) ends its line there: the end
  // of the data line is that same line end, and the empty line after it is no line of
  // the field (the next data line goes directly below).
  if (mode == kReformatO && ItcOn() && allDrawn && lines > 1 && drawn.back() == '\n') --lines;
  if (mode == kReformatO) j.fieldlines = std::max(1, lines);
  if (pieces && lines > 0) {
    // The next piece starts on the line this one's final line end opens, else below it.
    const bool endsLine = !drawn.empty() && drawn.back() == '\n';
    int height = g_draw.y - g_drawTop;
    if (endsLine && lines > 1) height -= g_lastAdvance;
    g_continue.dots = below + std::max(0, height);
    g_continue.lastAdvance = g_lastAdvance;
    g_continue.lineOpen = !endsLine;
  }
  if (pieces) {
    g_continue.started = true;
    if (!allDrawn) g_continue.full = true;
  }
  if (!allDrawn && ItcOn()) SetITCStatesToChars(overflow.charIndex);
  // 8. The rest behind the cut runs later; when the lines in front of it did not all fit,
  // it stays behind them and overflows with them.
  if (allDrawn && !rest.empty() && ITCIsControlCommand(rest) != 0)
    AppendDeferredCommands(rest.c_str());
  else if (!allDrawn)
    overflow.rest = std::string(drawn.substr(static_cast<std::size_t>(std::max(0, overflow.offset)))) + rest;
  return lines;
}

int OutputTextField(TextHolder& value, const FormField& field, int xOffset, int yOffset) {
  const std::optional<TextFieldPlan> plan = PlanTextField(value, field);
  return plan ? DrawPlannedTextField(*plan, field, xOffset, yOffset) : 0;
}

int DrawTextField(std::string_view T, const TextFieldRequest& r, OverflowPosition& overflow) {
  const LayoutRequest& L = r.layout;
  g_draw.font = Job().currentFont;
  g_draw.colour = GetDeviceColour();
  KeptUse<Layout> keptLayout(g_keptLayout);
  Layout& layout = keptLayout.Get();
  if (BreakLines(T, L, layout) == 0) return 0;
  std::vector<TextLine>& lines = layout.lines;
  int count = layout.current;
  const SymSetId set = Job().active.fieldsymbolset;
  const std::size_t chars = layout.oneByteChars ? T.size() : SymSetCharCount(T, set);
  // As a new OverflowPosition, in place.
  overflow.offset = static_cast<int>(T.size());
  overflow.charIndex = static_cast<int>(chars);
  overflow.handled = false;
  overflow.rest.clear();
  bool removed = false;
  const int least = r.mayDrawNone ? 0 : 1;
  while (layout.height > L.boxHeight && count > least) {
    --count;
    layout.height -= lines[static_cast<std::size_t>(count)].advance;
    removed = true;
  }
  if (removed || count < layout.current) {
    const TextLine& first = lines[static_cast<std::size_t>(count)];
    overflow.offset = first.start;
    overflow.charIndex = first.startChar;
  }
  if (removed) {
    const char* name = r.fieldName != nullptr ? r.fieldName : PooledName(r.fieldNameId);
    // With B the rest goes on in the next field, which the page flow names as it moves on
    // (the lines are printed): only the other modes leave them out.
    if (r.reformat != kReformatB && !(r.reformat == kReformatY && g_restCarried))
      MsgReportStr(r.reformat == kReformatY ? -165 : -166, name);
    // With T the last line kept (when one is) runs on to the last character that fits.
    TextLine* last = count > 0 ? &lines[static_cast<std::size_t>(count) - 1] : nullptr;
    const std::size_t end = last != nullptr ? static_cast<std::size_t>(last->start + last->length) : 0;
    const std::size_t next = static_cast<std::size_t>(overflow.offset);
    if (r.reformat == kReformatT && last != nullptr && end <= next &&
        T.substr(end, next - end).find('\n') == std::string_view::npos) {
      std::size_t n = SymSetNextChar(T.substr(static_cast<std::size_t>(last->lastByte)), set);
      const int through = last->lastByte + static_cast<int>(n == 0 ? 1 : n);
      if (through > last->start + last->length) {
        last->length = through - last->start;
        last->chars = last->lastChar + 1 - last->startChar;
        last->width = L.boxWidth;
        overflow.offset = through;
        overflow.charIndex = last->lastChar + 1;
      }
    }
  }
  g_draw.y = StartY(r.y, L.boxWidth, L.boxHeight, layout.height, lines.empty() ? 0 : lines[0].width, L.kind,
                        r.rotation, L.marginX, L.marginY);
  g_drawTop = g_draw.y;
  g_lastAdvance = 0;
  g_draw.x = r.x;
  const bool more = overflow.offset < static_cast<int>(T.size());
  for (int i = 0; i < count; ++i) {
    const TextLine& line = lines[static_cast<std::size_t>(i)];
    g_draw.baseline = BaselineOffset(line.font >= 0 ? line.font : L.font, line.advance, L.advanceMode);
    if (line.font >= 0 && line.justify == 0) {
      DrawTextLine(T, line, r);
    } else if (DrawJustifiedLine(T, line, i == count - 1 && more, r, layout) == 0) {
      return 0;
    }
    g_draw.y += line.advance;
    g_lastAdvance = line.advance;
  }
  if (count == 0) g_draw.y += GetFontLinePitch(g_draw.font);
  return count;
}
