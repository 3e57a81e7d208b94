/*
 * Tracks the formatting in force while text with in-line commands is read, and can return to the
 * state at an earlier character. Push and pop move an index through a stack of levels;
 * RecordCharState stores the current level's values as attribute runs and, with in-line commands
 * on, appends a snapshot of the levels below it. SetITCStatesToChars joins the two again.
 * Everything lives in the single g_format, so one text is handled at a time. Snapshots are found
 * by counting, so characters must be recorded in order, starting from 0 after a reset.
 */
#include "printagent/merge/format_stack.h"

#include "printagent/merge/attribute_runs.h"
#include "printagent/merge/inline_attributes.h"
#include "printagent/merge/inline_fonts.h"
#include "printagent/merge/tab_stops.h"
#include "runtime/log.h"

namespace {

constexpr int kStackGrowth = 4;
constexpr int kWordsPerLevel = 5;
// A snapshot header packs the level index in bits 0 to 6, the off flag in bit 7 and the indent
// level from bit 8. The index must therefore stay below 128, and the indent below 256 because
// reading masks it to eight bits.
constexpr int32_t kHeaderLevelMask = 0x7F;
constexpr int32_t kHeaderOffBit = 0x80;
constexpr int kHeaderIndentShift = 8;

struct FormatStackState {
  GrowArray<ITCFormat> levels;
  int index = 0;
  GrowArray<int32_t> saved;  // doubling growth
  std::size_t savedWords = 0;
  int indentLevel = 0;
  bool off = false;
  int variableLeading = 0;
  ITCFormat spare;  // stands in for level 0 while the stack is not created
};
FormatStackState g_format;

// The caller must have reserved five words from this position. ReadLevel depends on the same
// order.
void WriteLevel(std::size_t at, const ITCFormat& f) {
  g_format.saved[at] = f.font;
  g_format.saved[at + 1] = f.underline;
  g_format.saved[at + 2] = f.offset;
  g_format.saved[at + 3] = f.unused;
  g_format.saved[at + 4] = f.colour;
}

ITCFormat ReadLevel(std::size_t at) {
  return ITCFormat{g_format.saved[at], g_format.saved[at + 1], g_format.saved[at + 2], g_format.saved[at + 3],
                   g_format.saved[at + 4]};
}

}  // namespace

int CreateFormatStructures() {
  g_format.index = 0;
  g_format.savedWords = 0;
  g_format.off = false;
  ArrayInit(g_format.saved, 0);
  if (ArrayCreate(g_format.levels, kStackGrowth, 1) == 0) {
    MsgReportStr(-163, "CreateFormatStructures()");
    return -99;
  }
  // Font -1 means none chosen yet; EnsureFormatLevel replaces it when the first character is
  // recorded.
  g_format.levels[0] = ITCFormat{-1, 0, 0, 0, 0};
  return 0;
}

void FreeFormatStructures() {
  ArrayFree(&g_format.levels);
  ArrayFree(&g_format.saved);
  g_format.savedWords = 0;
  g_format.index = 0;
  g_format.off = false;
}

int CreateIndentStructures() {
  g_format.indentLevel = 0;
  return CreateIndentRunStructures();
}

void FreeIndentStructures() {
  FreeIndentRunStructures();
  g_format.indentLevel = 0;
}

void ResetIndentLevel() { g_format.indentLevel = 0; }
int GetIndentLevel() { return g_format.indentLevel; }

namespace {

// The bodies of CurrentITCFormat, ResetITCState and ResetITCFormatting, of internal
// linkage so that ResetITCFormatToBase has them inline (the code is position-independent:
// a function of external linkage is not inlined into another of its file).
ITCFormat& Level() {
  // Lets the getters and setters work before creation. Values written to the spare are not carried
  // over, since creation sets level 0 afresh.
  if (g_format.levels.capacity() <= static_cast<std::size_t>(g_format.index)) return g_format.spare;
  return g_format.levels[static_cast<std::size_t>(g_format.index)];
}

void ResetState() {
  // Snapshots and runs are both looked up by character position, so they are emptied together;
  // clearing one alone would pair a character with another's state.
  g_format.savedWords = 0;
  ClearAttributeRuns();
}

// Leaves the level index, font and colour as they are.
ITCFormat& ResetFormatting() {
  ResetState();
  g_format.indentLevel = 0;
  ITCFormat& f = Level();
  f.underline = 0;
  f.offset = 0;
  SelectDefaultTabs();
  return f;
}

}  // namespace

ITCFormat& CurrentITCFormat() { return Level(); }
int ITCFormatIndex() { return g_format.index; }
int ITCFormatFontAt(int level) {
  // Levels above the current index may still have storage, but they are popped and count as
  // absent.
  if (level < 0 || level > g_format.index || static_cast<std::size_t>(level) >= g_format.levels.capacity()) return -1;
  return g_format.levels[static_cast<std::size_t>(level)].font;
}
void SetITCFormatFontAt(int level, int font) {
  if (level < 0 || level > g_format.index || static_cast<std::size_t>(level) >= g_format.levels.capacity()) return;
  g_format.levels[static_cast<std::size_t>(level)].font = font;
}
void SetITCFormatIndex(int index) {
  // Can only lower the index or keep it, because raising it would expose levels that no push has
  // filled.
  if (index >= 0 && index <= g_format.index) g_format.index = index;
}
int GetITCFont() { return CurrentITCFormat().font; }
int GetITCUnderline() { return CurrentITCFormat().underline; }
int GetITCColour() { return CurrentITCFormat().colour; }
int GetITCOffset() { return CurrentITCFormat().offset; }
bool ITCOffFlag() { return g_format.off; }
void SetITCOffFlag(bool off) { g_format.off = off; }

int ITCExecutePush() {
  if (g_format.index >= kMaxFormatIndex) {
    MsgReportStr(-173, "ITCExecutePush()");
    return -99;
  }
  // The new level sits at index + 1, so index + 2 elements are needed: a push from level 3 needs
  // five.
  if (!g_format.levels.Ensure(static_cast<std::size_t>(g_format.index) + 2)) {
    MsgReportStr(-163, "ITCExecutePush()");
    return -99;
  }
  const ITCFormat below = g_format.levels[static_cast<std::size_t>(g_format.index)];
  ++g_format.index;
  ITCFormat& level = g_format.levels[static_cast<std::size_t>(g_format.index)];
  level.font = below.font;
  level.underline = below.underline;
  level.offset = below.offset;
  // A new level keeps the colour in force: a \push must not change how the text looks.
  level.colour = below.colour;
  return 0;
}

int ITCExecutePop(std::string_view text, const ITCCommand& c) {
  const std::string_view arg = c.Argument(text);
  if (arg.empty()) {
    if (g_format.index == 0) {
      MsgReport(-185);
      return -99;
    }
    // The popped level's values stay in the array until the next push overwrites them.
    --g_format.index;
    return 0;
  }
  // Goes straight to level 0 and, unlike a plain pop, is no error when already there.
  if (ItcStartsNoCase(arg, "ALL")) {
    g_format.index = 0;
    return 0;
  }
  // An argument not understood is reported, but the text goes on with the stack unchanged.
  MsgReportStr(-161, ItcCommandText(text, c).c_str());
  return 0;
}

void EnsureFormatLevel() {
  if (CurrentITCFormat().font >= 0) return;
  // The default is set at the base level, so a missing font also drops any pushed levels. If no
  // default can be set, font 1 is used.
  g_format.index = 0;
  if (SetDefaultFont() != 0) {
    MsgReport(-172);
    CurrentITCFormat().font = 1;
  }
}

int RecordCharState(int n) {
  int result = 0;
  // One failed record does not stop the others; the failure is remembered and returned as -99 at
  // the end.
  auto check = [&](int ok) {
    if (ok == 0) result = -99;
  };
  check(RecordUnderlineRun(n, GetITCUnderline()));
  check(RecordIndentRun(n, g_format.indentLevel));
  check(RecordSubSuperRun(n, GetITCOffset()));
  // Comes before the font run and the snapshot, because it can change both the font and the level
  // index.
  EnsureFormatLevel();
  check(RecordFontRun(n, GetITCFont()));
  // A negative colour means none chosen; when the field's default cannot be set, colour 0 is used.
  if (GetITCColour() < 0 && SetFieldDefaultColour() != 0) CurrentITCFormat().colour = 0;
  check(RecordColourRun(n, GetITCColour()));
  if (ItcOn()) check(SaveITCFormatStack(n));
  return result;
}

int SaveITCFormatStack(int /*n*/) {
  const int L = g_format.index;
  // One header word and five for each level below the current one: level 2 takes 11 words, level 0
  // takes one. The current level is left out because the runs hold its values.
  const std::size_t need = g_format.savedWords + 1 + static_cast<std::size_t>(kWordsPerLevel * L);
  if (!g_format.saved.Ensure(need)) {
    MsgReportStr(-163, "SaveITCFormatStack()");
    return 0;
  }
  std::size_t at = g_format.savedWords;
  // Level 2 with the off flag set and indent 3 gives 2 + 128 + 768 = 898.
  g_format.saved[at++] = static_cast<int32_t>(L) | (g_format.off ? kHeaderOffBit : 0) |
                         static_cast<int32_t>(g_format.indentLevel << kHeaderIndentShift);
  for (int k = 0; k < L; ++k, at += kWordsPerLevel) WriteLevel(at, g_format.levels[static_cast<std::size_t>(k)]);
  // Advanced last, so a snapshot that could not be stored leaves the earlier ones intact.
  g_format.savedWords = need;
  return 1;
}

int SetITCStateToChars(int n) {
  if (n < 0) {
    MsgReportStr(-400, "SetITCStateToChars(): negative index");
    return 0;
  }
  if (g_format.savedWords == 0) {
    MsgReportStr(-400, "SetITCStateToChars(): empty stack list");
    return 0;
  }
  std::size_t at = 0;
  // Records differ in length, so the wanted one is reached by stepping over those before it.
  // Characters saved at levels 0, 2 and 1 have their headers at words 0, 1 and 12.
  for (int i = 0; i <= n; ++i) {
    if (at >= g_format.savedWords) {
      MsgReportStr(-400, "SetITCStateToChars(): past end of list");
      return 0;
    }
    if (i == n) break;
    at += 1 + static_cast<std::size_t>(kWordsPerLevel * (g_format.saved[at] & kHeaderLevelMask));
  }
  const int32_t header = g_format.saved[at];
  const int L = header & kHeaderLevelMask;
  // Checked before anything is changed, so a bad position leaves the present state as it was.
  if (at + 1 + static_cast<std::size_t>(kWordsPerLevel * L) > g_format.savedWords ||
      !g_format.levels.Ensure(static_cast<std::size_t>(L) + 1)) {
    MsgReportStr(-400, "SetITCStateToChars(): past end of list");
    return 0;
  }
  g_format.index = L;
  g_format.off = (header & kHeaderOffBit) != 0;
  g_format.indentLevel = (header >> kHeaderIndentShift) & 0xFF;
  ++at;
  // Fills levels 0 to L - 1 only. Level L, now current, still holds old values until
  // SetITCStatesToChars fills it from the runs.
  for (int k = 0; k < L; ++k, at += kWordsPerLevel) g_format.levels[static_cast<std::size_t>(k)] = ReadLevel(at);
  return 1;
}

int SetITCStatesToChars(int n) {
  if (SetITCStateToChars(n) == 0) return 0;
  ITCFormat& f = CurrentITCFormat();
  f.font = GetFontRunAt(n);
  f.underline = GetUnderlineRunAt(n);
  f.offset = GetSubSuperAt(n);
  f.colour = GetColourRunAt(n);
  return 0;
}

// Empties only the snapshots and keeps their storage; the attribute runs stay, unlike with
// ResetITCState.
void ClearSavedStacks() { g_format.savedWords = 0; }
std::size_t SavedStackWords() { return g_format.savedWords; }

int ResetITCState() {
  ResetState();
  return 1;
}

int ResetITCFormatting() {
  ResetFormatting();
  return 0;
}

ITCFormat& ResetITCFormatToBase() {
  // The index goes to 0 first, so that the reset and the returned reference apply to the base
  // level.
  if (g_format.index >= 0) g_format.index = 0;  // SetITCFormatIndex(0)
  return ResetFormatting();
}

int IndentMore(std::string_view text, const ITCCommand& c) {
  const std::string_view arg = c.Argument(text);
  if (arg.empty()) {
    if (g_format.indentLevel >= kMaxIndentLevel) {
      MsgReportStr(-173, "IndentMore()");
      return 0;
    }
    ++g_format.indentLevel;
  } else if (arg[0] == '0') {
    g_format.indentLevel = 0;
  } else {
    MsgReportStr(-161, ItcCommandText(text, c).c_str());
  }
  return 0;
}

int IndentLess(std::string_view text, const ITCCommand& c) {
  if (!c.Argument(text).empty()) {
    MsgReportStr(-161, ItcCommandText(text, c).c_str());
  } else if (g_format.indentLevel == 0) {
    MsgReport(-164);
  } else {
    --g_format.indentLevel;
  }
  return 0;
}

int GetVariableLeadingMode() { return g_format.variableLeading; }
void SetVariableLeadingMode(int mode) { g_format.variableLeading = mode; }
void ResetInlineTextState() {
  g_format.variableLeading = 0;
  g_format.off = false;
}
