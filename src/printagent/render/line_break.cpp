#include "printagent/render/line_break.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include "printagent/merge/jobstate.h"
#include "printagent/render/font_tables.h"
#include "printagent/render/rounded_ratio.h"
#include "printagent/render/text_char_memo.h"
#include "printagent/render/text_measure.h"
#include "runtime/log.h"
#include "runtime/symset.h"
#include "runtime/symset_convert.h"

namespace {

constexpr int kTableStep = 5;     // lines and runs are added five at a time
constexpr int kNoListTab = 500000;  // stop spacing when no tab stops are set
constexpr int kUnwrapped = 2147483646;

// Made at compile time (no guard to ask at every use).
constinit const LayoutAttributes kNoAttributes;

const LayoutAttributes& Attrs(const LayoutRequest& r) { return r.attributes ? *r.attributes : kNoAttributes; }

// The value in force at character index k; after the list its last value, or def for an
// empty list.
int RunValue(const std::vector<AttrRun>& runs, int k, int def) {
  long end = 0;
  for (const AttrRun& run : runs) {
    end += run.count;
    if (k < end) return run.value;
  }
  return runs.empty() ? def : runs.back().value;
}

// Whether the colour of characters is tracked at all on this device.
bool TracksColour() {
  const JobState& j = Job();
  return (j.deviceFlags & 128) != 0 || j.OutputLanguage == 1 || j.OutputLanguage == 6 || j.OutputLanguage == 20;
}

void Reserve(std::vector<TextLine>& v) {
  if (v.size() == v.capacity()) v.reserve(v.capacity() + kTableStep);
}

std::size_t CharLen(std::string_view text, std::size_t i) {
  const std::size_t n = SymSetNextChar(text.substr(i), Job().active.fieldsymbolset);
  return n == 0 ? 1 : n;
}

bool IsKinsokuCodePage(int cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950; }

// The character at text converted into the font's symbol set.
std::string InFontSet(std::string_view text, int font) {
  char buffer[kSymSetCharBuffer] = {};
  const SymSetId to = GetFontSymSet(font);
  SymSetConvertChar(Job().active.fieldsymbolset, to, text, buffer);
  std::size_t n = SymSetCharLen(to, static_cast<unsigned char>(buffer[0]));
  n = std::clamp<std::size_t>(n, 1, kSymSetCharBuffer);
  return std::string(buffer, n);
}

bool IsDoubleByte(const std::string& c, int font) {
  return SymSetIsLeadByte(GetFontSymSet(font), static_cast<unsigned char>(c[0]));
}

// Blanks after a wrap are not printed at the start of the next line.
std::size_t SkipBlanks(std::string_view text, std::size_t i) {
  const SymSetId set = Job().active.fieldsymbolset;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t n = SymSetSpaceCharLen(set, text.substr(i));
    if (n < 2) break;
    i += n;
  }
  return i;
}

struct BreakPoint {
  std::size_t offset = 0;
  int charIndex = 0;
  int width = 0;
  int advance = 0;
  bool shift = false;
};

// Whether the layout has attribute runs of any kind; tab stops only matter to tabs.
bool HasAttributeRuns(const LayoutRequest& r) {
  if (r.attributes == nullptr) return false;  // the one-line value's request has none
  const LayoutAttributes& a = *r.attributes;
  return !a.fonts.empty() || !a.underline.empty() || !a.colour.empty() || !a.indent.empty() || !a.subSuper.empty();
}

// The line pitch of the field's font, the advance of a line and the width a line may
// take, as every layout of the request starts with them.
struct BaseMetrics {
  int fontPitch = 0;
  int baseAdvance = 0;
  int usable = 0;
};
// The base advance of the last resolution and advance asked (the same for nearly every
// field of a job).
constinit RoundedRatio g_baseAdvance(1000.0);

BaseMetrics MetricsOf(const LayoutRequest& r) {
  BaseMetrics m;
  m.fontPitch = GetFontLinePitch(r.font);
  m.baseAdvance = r.advanceParam == 0 ? m.fontPitch : g_baseAdvance.Of(r.resolution, r.advanceParam);
  m.usable = r.wrap ? r.boxWidth - 2 * r.marginX : kUnwrapped;
  return m;
}

// The common field value: characters of one byte, none of them a control character, all
// printed in the field's font (no attribute runs, no other font chosen for a character),
// that fit on one line. It is laid out as the general breaker lays it out, one line and
// the empty line opened after it, without asking the questions of every character that
// only matter to values that wrap, change font or carry attributes. Reporting nothing (a
// character's font not yet known is chosen and remembered only where the choice needs no
// message, as the general breaker would choose and remember it), it answers false for any
// other value, which the general breaker then lays out from the start as if this had not
// been tried. The shift state is left as measuring the line leaves it. True and the shape
// written, or false with the shape untouched.
bool ShapeOfOneLine(std::string_view T, const LayoutRequest& r, LayoutCharMemo& memo, const BaseMetrics& m,
                    OneLineShape& shape) {
  if (r.boxHeight < 0 || HasAttributeRuns(r)) return false;
  SetShiftState(false);  // the general breaker starts so too; the memo refuses control characters
  int64_t width = 0;
  if (!memo.OneFontWidth(T, r.font, Job().AutoFontSymbolSet != 0, m.usable, width)) return false;
  shape.width = static_cast<int>(width);
  // A line whose pitch follows its largest font has the field font's pitch once it has a character.
  shape.advance = r.advanceMode == 1 && !T.empty() ? m.fontPitch : m.baseAdvance;
  shape.height = shape.advance != 0 ? shape.advance : m.baseAdvance;
  if (m.baseAdvance > m.fontPitch) shape.height -= m.baseAdvance - m.fontPitch;
  return true;
}

// The one line of ShapeOfOneLine and the empty line opened after it, in the table.
bool LayOutOneLine(std::string_view T, const LayoutRequest& r, Layout& L, LayoutCharMemo& memo, const BaseMetrics& m) {
  OneLineShape shape;
  if (!ShapeOfOneLine(T, r, memo, m, shape)) return false;
  TextLine line;
  line.length = static_cast<int>(T.size());
  line.chars = static_cast<int>(T.size());
  line.width = shape.width;
  line.justify = (r.kind & 48) == 48 ? 1 : 0;
  line.font = r.font;
  line.advance = shape.advance;
  line.lastByte = T.empty() ? 0 : static_cast<int>(T.size()) - 1;
  line.lastChar = line.lastByte;
  line.shiftEnd = GetShiftState() ? 1 : 0;
  TextLine next;
  next.start = line.length;
  next.startChar = line.chars;
  next.lastByte = line.length;
  next.lastChar = line.chars;
  next.font = r.font;
  next.advance = L.baseAdvance;
  next.shiftStart = line.shiftEnd;
  L.lines.push_back(line);
  L.lines.push_back(next);
  L.current = 1;
  L.oneByteChars = true;
  L.widest = std::max(0, line.width);
  L.height = shape.height;
  return true;
}

}  // namespace

int FontAt(const LayoutRequest& r, int k, std::string_view textAt, LayoutCharMemo* memo) {
  const int font = RunValue(Attrs(r).fonts, k, r.font);
  if (Job().AutoFontSymbolSet != 0 && !textAt.empty())
    return memo != nullptr ? memo->FontFor(font, textAt) : GetFontForChar(font, textAt);
  return font;
}
int UnderlineAt(const LayoutRequest& r, int k) { return RunValue(Attrs(r).underline, k, 0); }
int ColourAt(const LayoutRequest& r, int k) { return TracksColour() ? RunValue(Attrs(r).colour, k, 0) : 0; }
int SubSuperAt(const LayoutRequest& r, int k) { return RunValue(Attrs(r).subSuper, k, 0); }

IndentState IndentRunAt(const LayoutRequest& r, int k) {
  const auto& runs = Attrs(r).indent;
  IndentState s;
  s.level = RunValue(runs, k, 0);
  long start = 0;
  for (std::size_t j = 0; j < runs.size(); ++j) {
    if (start == k && j > 0 && runs[j].value > 0) s.begins = true;  // the end of an indent moves nothing
    start += runs[j].count;
  }
  return s;
}

int64_t TabStopPosition(std::span<const int> stops, int k) {
  if (stops.empty()) return static_cast<int64_t>(k) * kNoListTab;
  if (stops[0] <= 0) return static_cast<int64_t>(k) * -static_cast<int64_t>(stops[0]);
  if (k >= 1 && static_cast<std::size_t>(k) <= stops.size()) return stops[static_cast<std::size_t>(k) - 1];
  return -1;  // beyond the list
}

int NextTabDistance(int p, std::span<const int> stops) {
  if (stops.empty()) return static_cast<int>((p / kNoListTab + 1) * static_cast<int64_t>(kNoListTab) - p);
  if (stops[0] <= 0) {
    const int spacing = stops[0] == 0 ? 1 : -stops[0];
    return static_cast<int>((static_cast<int64_t>(p) / spacing + 1) * spacing - p);
  }
  for (int s : stops)
    if (s > p) return s - p;
  return -1;
}

int IndentAt(const LayoutRequest& r, int level, int usable) {
  if (level <= 0) return 0;
  const auto& stops = Attrs(r).indentStops;
  int64_t pos = TabStopPosition(stops, level);
  if (pos >= 0 && pos <= usable) return static_cast<int>(pos);
  // The largest stop not beyond the width.
  if (stops.empty() || stops[0] <= 0) {
    const int64_t spacing = stops.empty() ? kNoListTab : std::max(1, -stops[0]);
    return static_cast<int>(usable / spacing * spacing);
  }
  int best = 0;
  for (int s : stops)
    if (s <= usable) best = std::max(best, s);
  return best;
}

void StartNewLine(Layout& L, const LayoutRequest& r, std::string_view text, int offset, int k,
                  LayoutCharMemo* memo) {
  if (L.current >= 0) {
    TextLine& prev = L.lines[static_cast<std::size_t>(L.current)];
    prev.shiftEnd = GetShiftState() ? 1 : 0;
    L.widest = std::max(L.widest, prev.width);
  }
  Reserve(L.lines);
  TextLine line;
  line.start = offset;
  line.startChar = k;
  line.lastByte = offset;
  line.lastChar = k;
  const std::string_view at = static_cast<std::size_t>(offset) < text.size() ? text.substr(static_cast<std::size_t>(offset)) : std::string_view();
  line.font = FontAt(r, k, at, memo);
  line.colour = ColourAt(r, k);
  line.advance = L.baseAdvance;
  line.shiftStart = GetShiftState() ? 1 : 0;
  const IndentState indent = IndentRunAt(r, k);
  if (indent.level > 0) {
    line.width = std::min(IndentAt(r, indent.level, L.usableWidth), L.usableWidth);
    line.font = -1;
  }
  L.lines.push_back(line);
  L.current = static_cast<int>(L.lines.size()) - 1;
}

namespace {

int BreakLinesImpl(std::string_view T, const LayoutRequest& r, Layout& L) {
  // As a new Layout, but the tables keep the room of the layout made in them before (a
  // field is laid out again for every value).
  L.widest = 0;
  L.height = 0;
  L.current = -1;
  L.usableWidth = 0;
  L.baseAdvance = 0;
  L.oneByteChars = false;
  L.lines.clear();
  L.runs.clear();
  L.lines.reserve(kTableStep);
  L.runs.reserve(kTableStep);
  L.boxWidth = r.boxWidth;
  L.boxHeight = r.boxHeight;
  const BaseMetrics metrics = MetricsOf(r);
  const int fontPitch = metrics.fontPitch;
  L.baseAdvance = metrics.baseAdvance;
  L.usableWidth = metrics.usable;
  const int usable = L.usableWidth;
  const bool justifyAll = (r.kind & 48) == 48;
  const std::span<const int> tabStops = Attrs(r).tabStops;

  LayoutCharMemo memo;
  if (LayOutOneLine(T, r, L, memo, metrics)) return 1;
  SetShiftState(false);
  StartNewLine(L, r, T, 0, 0, &memo);
  std::optional<BreakPoint> bp;
  int prevFont = -2, pitch = fontPitch, linePitchMax = 0;
  std::size_t i = 0;
  int k = 0;
  // The code page of a font's set, asked for twice a character; the sets of one layout
  // are one or two.
  int pageFont = -2;
  SymSetId pageSet = kSymSetNone;
  int pageOfSet = 0;
  auto codePageOf = [&](int font) {
    if (font == pageFont) return pageOfSet;
    pageFont = font;
    const SymSetId set = GetFontSymSet(font);
    if (set != pageSet) pageSet = set, pageOfSet = SymSetGetWinCodePage(set);
    return pageOfSet;
  };
  // The font of the character taken last, found when it was measured, for the next one
  // to be compared with; -1 when it has to be asked again.
  int takenChar = -1, takenFont = 0;
  const bool autoFonts = Job().AutoFontSymbolSet != 0;

  auto line = [&]() -> TextLine& { return L.lines[static_cast<std::size_t>(L.current)]; };
  auto take = [&](std::size_t n, int width) {
    TextLine& l = line();
    l.lastByte = static_cast<int>(i);
    l.lastChar = k;
    i += n;
    ++k;
    l.length = static_cast<int>(i) - l.start;
    l.chars = k - l.startChar;
    l.width += width;
  };
  auto open = [&]() {
    StartNewLine(L, r, T, static_cast<int>(i), k, &memo);
    bp.reset();
    linePitchMax = 0;
  };
  // The line is full: it ends at the break point, or before the character at i.
  auto wrapLine = [&](bool useBreak, int justify) {
    TextLine& l = line();
    l.justify = justify;
    int advance = l.advance;
    if (useBreak && bp) {
      l.length = static_cast<int>(bp->offset) - l.start;
      l.chars = bp->charIndex - l.startChar;
      l.width = bp->width;
      advance = bp->advance;
      l.advance = advance;
      i = bp->offset;
      k = bp->charIndex;
      SetShiftState(bp->shift);
    }
    const std::size_t skipped = SkipBlanks(T, i);
    for (std::size_t p = i; p < skipped;) {
      p += CharLen(T, p);
      ++k;
    }
    i = skipped;
    L.height += advance;
    open();
  };

  while (i < T.size() && L.height <= L.boxHeight) {
    const unsigned char c = static_cast<unsigned char>(T[i]);
    const std::size_t n = CharLen(T, i);
    TextLine& l = line();
    // a. Hard line ends; a lone carriage return overprints the next line.
    if (c == '\n' || (c == '\r' && (i + 1 >= T.size() || T[i + 1] != '\n'))) {
      l.justify = justifyAll ? 1 : 0;
      if (c == '\n') L.height += l.advance;
      ++i;
      ++k;
      open();
      continue;
    }
    // b. Other control characters take no room.
    if (c < 32 && c != '\t') {
      takenChar = -1;
      take(n, 0);
      continue;
    }
    const std::size_t lineStart = static_cast<std::size_t>(l.start);
    const unsigned char before = i > lineStart ? static_cast<unsigned char>(T[i - 1]) : 0;
    // c. Break points at blanks and around tabs.
    const bool isBreak = (c == ' ' && i > lineStart && before != ' ') || c == '\t' || (i > lineStart && before == '\t');
    auto mark = [&]() { bp = BreakPoint{i, k, l.width, l.advance, GetShiftState()}; };
    if (isBreak) mark();
    const std::string_view at = T.substr(i);
    const int font = FontAt(r, k, at, &memo);
    const bool fontRepeats = !autoFonts || memo.FontRepeats();
    // d. Kinsoku between characters of Chinese, Japanese and Korean code pages.
    if (!isBreak && i > lineStart && l.chars > 0) {
      std::size_t prevPos = static_cast<std::size_t>(l.lastByte);
      const int pf = l.lastChar == takenChar ? takenFont : FontAt(r, l.lastChar, T.substr(prevPos), &memo);
      const int cp = codePageOf(font);
      const int pcp = codePageOf(pf);
      if (IsKinsokuCodePage(cp) || IsKinsokuCodePage(pcp)) {
        const std::string cc = InFontSet(at, font), pc = InFontSet(T.substr(prevPos), pf);
        const bool cdb = IsDoubleByte(cc, font), pdb = IsDoubleByte(pc, pf);
        if (CharCannotStartLine(cc, cp)) {
          if (pcp != cp && cdb && before != ' ') mark();
        } else if (pcp == cp) {
          if (!CharCannotEndLine(pc, pcp) && (cdb || pdb) && before != ' ') mark();
        } else {
          mark();
        }
      }
    }
    // e. Attributes.
    if (font != prevFont) {
      pitch = GetFontLinePitch(font);
      prevFont = font;
    }
    const int base = RunValue(Attrs(r).fonts, l.startChar, r.font);
    if (font != base || c == '\t' || UnderlineAt(r, k) != 0 || SubSuperAt(r, k) != 0 || ColourAt(r, k) != l.colour)
      l.font = -1;
    // f. An indent that begins here moves the line to its stop.
    int extra = 0;
    const IndentState indent = IndentRunAt(r, k);
    if (indent.begins && l.width > 0) {
      const int pos = IndentAt(r, indent.level, usable);
      const int d = pos - l.width;
      if (pos <= usable && d >= 0) {
        extra = d;
      } else {
        wrapLine(false, r.kind & 16 ? 1 : 0);
        continue;
      }
    }
    // g. Width.
    int w = 0;
    bool fits = true;
    if (c == '\t') {
      const int d = NextTabDistance(l.width + extra, tabStops);
      if (d < 0) fits = false;  // past the last stop: the line ends
      w = std::min(std::max(d, 0), usable);
    } else {
      w = memo.Width(at, font);
    }
    // h. Line height.
    if (r.advanceMode == 1) {
      linePitchMax = std::max(linePitchMax, pitch);
      l.advance = linePitchMax;
    } else if (r.advanceMode == 2 && pitch > fontPitch && l.advance < pitch) {
      l.advance = pitch;
    }
    // i. Taken when it fits.
    if (fits && static_cast<int64_t>(l.width) + extra + w <= usable) {
      takenChar = fontRepeats ? k : -1, takenFont = font;
      take(n, extra + w);
      continue;
    }
    // j. The line is full.
    const int justify = r.kind & 16 ? 1 : 0;
    if (!bp && i == lineStart) {
      takenChar = fontRepeats ? k : -1, takenFont = font;
      take(n, extra + w);  // a character wider than the line stays alone on it; the next one wraps
    } else {
      wrapLine(true, justify);
    }
  }
  // 4. End of text.
  TextLine& last = line();
  const IndentState indent = IndentRunAt(r, k);
  if (last.width > 0 && indent.begins) {
    const int pos = IndentAt(r, indent.level, usable);
    if (pos <= usable && pos >= last.width) last.width = pos;
  }
  L.height += last.advance;
  last.justify = justifyAll ? 1 : 0;
  open();
  // 5. The last line only needs the font's pitch.
  if (L.height == 0) L.height = L.baseAdvance;
  if (L.baseAdvance > fontPitch) L.height -= L.baseAdvance - fontPitch;
  return 1;
}

}  // namespace

bool LayOutAsOneLine(std::string_view text, const LayoutRequest& request, OneLineShape& shape) {
  try {
    const BaseMetrics metrics = MetricsOf(request);
    LayoutCharMemo memo;
    return ShapeOfOneLine(text, request, memo, metrics, shape);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int BreakLines(std::string_view text, const LayoutRequest& request, Layout& layout) {
  try {
    return BreakLinesImpl(text, request, layout);
  } catch (const std::bad_alloc&) {
    layout = Layout{};
    MsgReport(-4);
    return 0;
  }
}

int SplitLineIntoRuns(std::string_view T, const TextLine& line, const LayoutRequest& r, Layout& L) {
  try {
    L.runs.clear();
    const int usable = L.usableWidth;
    const std::span<const int> tabStops = Attrs(r).tabStops;
    SetShiftState(line.shiftStart != 0);
    LayoutCharMemo memo;
    auto push = [&](const TextRun& run) {
      if (L.runs.size() == L.runs.capacity()) L.runs.reserve(L.runs.capacity() + kTableStep);
      L.runs.push_back(run);
    };
    int x = 0;  // width of the runs so far
    const std::size_t start = static_cast<std::size_t>(line.start);
    const std::size_t end = std::min(T.size(), start + static_cast<std::size_t>(line.length));
    auto attrsAt = [&](std::size_t i, int k) {
      TextRun run;
      run.start = static_cast<int>(i);
      run.font = FontAt(r, k, T.substr(i), &memo);
      run.underline = static_cast<uint8_t>(UnderlineAt(r, k));
      run.colour = static_cast<uint8_t>(ColourAt(r, k));
      run.subSuper = SubSuperAt(r, k);
      run.shiftStart = GetShiftState() ? 1 : 0;
      return run;
    };
    auto close = [&](TextRun& run) {
      run.shiftEnd = GetShiftState() ? 1 : 0;
      x += run.width;
      push(run);
    };
    // A line that starts at an indent: the indent's width alone.
    const IndentState first = IndentRunAt(r, line.startChar);
    if (first.level > 0 && line.width > 0) {
      TextRun indent;
      indent.start = line.start;
      indent.width = std::min(IndentAt(r, first.level, usable), usable);
      indent.font = line.font;
      close(indent);
    }
    TextRun cur = attrsAt(start, line.startChar);
    bool open = false;
    int k = line.startChar;
    for (std::size_t i = start; i < end; ++k) {
      const std::size_t n = CharLen(T, i);
      const unsigned char c = static_cast<unsigned char>(T[i]);
      const unsigned char before = i > start ? static_cast<unsigned char>(T[i - 1]) : 0;
      TextRun here = attrsAt(i, k);
      const IndentState indent = IndentRunAt(r, k);
      bool split = open && ((c != ' ' && before == ' ') || c == '\t' || before == '\t' || indent.begins ||
                            here.font != cur.font || here.underline != cur.underline || here.colour != cur.colour ||
                            here.subSuper != cur.subSuper);
      if (split) {
        close(cur);
        if (indent.begins) {
          const int pos = IndentAt(r, indent.level, usable);
          TextRun gap;
          gap.start = static_cast<int>(i);
          gap.width = std::max(0, pos - x);
          gap.font = cur.font;
          close(gap);
        }
        cur = here;
      }
      open = true;
      if (c == '\t') {
        cur.width += std::min(std::max(NextTabDistance(x + cur.width, tabStops), 0), usable);
      } else {
        cur.width += memo.Width(T.substr(i), here.font);
      }
      cur.length += static_cast<int>(n);
      i += n;
    }
    close(cur);
    const IndentState atEnd = IndentRunAt(r, k);
    if (atEnd.begins) {
      const int pos = IndentAt(r, atEnd.level, usable);
      if (pos > x) L.runs.back().width += pos - x;
    }
    return 1;
  } catch (const std::bad_alloc&) {
    L.runs.clear();
    MsgReport(-4);
    return 0;
  }
}
