// The in-line text state of the field being output: a stack of format levels (font,
// underline and strike, sub/superscript offset, colour), the indent level, the in-line
// off flag and, per visible character, a snapshot of the stack below the current level so
// that the line layout can restore the state at any character. \push and \pop open and
// close levels; \li and \ui change the indent.
//
// Saved-stack entry (one per visible character, appended in character order, in 32-bit
// words):
//
//   | word | content |
//   |---|---|
//   | 0 | header: bits 0-6 the number L of saved levels, bit 7 the off flag, bits 8-15 the indent level |
//   | 1 + 5k .. 5 + 5k | level k (k = 0 .. L-1): font, underline word, offset, unused, colour |
//
// The current level is not saved: the attribute runs hold its values. So that a snapshot
// can always be read back, the stack is never deeper than the header's 7 bits allow
// (kMaxFormatIndex) and the indent never higher than its 8 bits (kMaxIndentLevel): a push
// or \li beyond them is refused with message -173.
//
// Lifecycle: the structures are created per job (CreateJobStructures) and freed at its
// end; the text field output resets the runs for each field (ResetITCState).
#pragma once

#include <cstdint>
#include <string_view>

#include "printagent/merge/itc_commands.h"

struct ITCFormat {
  int32_t font = -1;     // form font index; -1 unset
  int32_t underline = 0; // bits 0-2 underline (1 words, 2 single, 4 double), 3-4 strike (8, 16)
  int32_t offset = 0;    // dots; positive lowers the text
  int32_t unused = 0;
  int32_t colour = 0;    // palette index; -1 the field's colour
};

inline constexpr int kMaxFormatIndex = 127;
inline constexpr int kMaxIndentLevel = 255;

// Level 0 {font -1, underline 0, offset 0, colour 0}, index 0, no saved stacks. 0, or -99
// after message -163.
int CreateFormatStructures();
void FreeFormatStructures();
// The indent level 0 and an empty indent run list. 0 or -99.
int CreateIndentStructures();
void FreeIndentStructures();
void ResetIndentLevel();
int GetIndentLevel();

// \push: a new level with the font, underline and offset (and colour) of the level below.
// 0, or -99 after message -163.
int ITCExecutePush();
// \pop: one level down (-185 and -99 at level 0); "ALL": level 0; other arguments -161.
int ITCExecutePop(std::string_view text, const ITCCommand& command);

// The current level and its index.
ITCFormat& CurrentITCFormat();
int ITCFormatIndex();
// Level k's font (-1 beyond the stack) and its change; the index itself.
int ITCFormatFontAt(int level);
void SetITCFormatFontAt(int level, int font);
void SetITCFormatIndex(int index);
int GetITCFont();
int GetITCUnderline();
int GetITCColour();
int GetITCOffset();
// The in-line off flag (\off sets it, \on clears it).
bool ITCOffFlag();
void SetITCOffFlag(bool off);

// A current level without a font takes the field's font at level 0 (no field: -172 and
// font 1).
void EnsureFormatLevel();
// Records the state for visible character n: the runs and, with in-line commands on, the
// saved stack. 0, or -99 when a list could not grow.
int RecordCharState(int n);
// Appends the snapshot for character n. 1, or 0 after message -163.
int SaveITCFormatStack(int n);
// Restores the stack below the current level, the off flag and the indent at character n.
// 1, or 0 after message -400.
int SetITCStateToChars(int n);
// SetITCStateToChars and the current level's values from the runs at n. 0.
int SetITCStatesToChars(int n);
void ClearSavedStacks();
// The number of 32-bit words the saved stacks hold (tests and benchmarks).
std::size_t SavedStackWords();
// Empties the saved stacks and the indent, underline, offset, colour and font runs. 1.
int ResetITCState();
// ResetITCState, indent 0, no underline or offset on the current level, the default tab
// stops. 0.
int ResetITCFormatting();
// SetITCFormatIndex(0) and ResetITCFormatting in one call, as every new field makes them;
// the level 0 format returned.
ITCFormat& ResetITCFormatToBase();

// \li: indent one level more, "0" none; \ui: one level less (-164 at 0). Other arguments
// report -161. 0.
int IndentMore(std::string_view text, const ITCCommand& command);
int IndentLess(std::string_view text, const ITCCommand& command);

// 0, 1 or 2: the line advance mode the text layout uses; 0 at job start.
int GetVariableLeadingMode();
void SetVariableLeadingMode(int mode);
// Clears the per-job in-line text state (job start).
void ResetInlineTextState();
