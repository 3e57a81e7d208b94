// Line breaking: a text field's value laid out into lines before it is drawn. Hard line
// ends, word wrap at blanks and tabs, the line-breaking rules of Chinese, Japanese and
// Korean text (kinsoku), indents and tab stops, and a line height that follows the
// largest font of the line. Lines that mix fonts or attributes are split into runs by
// SplitLineIntoRuns for drawing.
//
// All lengths are dots of the output resolution.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// One attribute run: the value holds for count characters of the field text.
struct AttrRun {
  int count = 0;
  int value = 0;
};

// The attribute runs and tab tables that the in-line text commands recorded for the
// text. Empty lists: the base font, no underline, colour 0, no indent, no sub- or
// superscript. After a list ends its last value holds (for fonts: the base font).
struct LayoutAttributes {
  std::vector<AttrRun> fonts;
  std::vector<AttrRun> underline;
  std::vector<AttrRun> colour;
  std::vector<AttrRun> indent;     // indent level; level k is at indent tab stop k
  std::vector<AttrRun> subSuper;   // sub/superscript offset in dots
  // Views of tables that stay as they are while the layout is made and drawn.
  std::span<const int> indentStops;  // tab stops of the indent levels
  std::span<const int> tabStops;     // tab stops of tab characters
};

struct TextLine {
  int start = 0;       // byte offset in the text
  int startChar = 0;   // character index
  int length = 0;      // bytes
  int chars = 0;
  int width = 0;
  int justify = 0;
  int font = 0;        // -1: drawn run by run
  int advance = 0;     // height of the line
  int colour = 0;
  int lastByte = 0;    // byte offset of its last character
  int lastChar = 0;    // character index of its last character
  int shiftStart = 0;  // double-byte state at its start
  int shiftEnd = 0;    // and at its end
};

struct TextRun {
  int start = 0;
  int length = 0;
  int width = 0;
  int font = 0;
  int subSuper = 0;
  uint8_t underline = 0;
  uint8_t colour = 0;
  int shiftStart = 0;
  int shiftEnd = 0;
};

// What BreakLines is asked to lay out.
struct LayoutRequest {
  int resolution = 0;
  int advanceParam = 0;  // 0: the font's line pitch; else resolution x 1000 / value
  bool wrap = false;
  int boxWidth = 0;
  int boxHeight = 0;
  int marginX = 0;
  int marginY = 0;
  int font = 0;
  int kind = 0;          // field kind word: 16 justify wrapped lines, 48 all lines
  int advanceMode = 0;   // 0 base advance, 1 largest pitch of the line, 2 grow past the base font
  const LayoutAttributes* attributes = nullptr;  // null: none
};

struct Layout {
  int widest = 0;
  int height = 0;
  int current = -1;      // index of the last opened line; also the number of lines
  int boxWidth = 0;
  int boxHeight = 0;
  int usableWidth = 0;
  int baseAdvance = 0;
  bool oneByteChars = false;    // every byte of the text is a character of the field's set
  std::vector<TextLine> lines;  // grown 5 lines at a time
  std::vector<TextRun> runs;    // the runs of the line split last
};

// 1, or 0 when memory runs out (message -4).
int BreakLines(std::string_view text, const LayoutRequest& request, Layout& layout);

// The first line of the common layout: a value that BreakLines lays out as one line of
// one-byte characters in the request's font, followed by the empty line it opens there.
struct OneLineShape {
  int width = 0;    // of the line (Layout.widest and lines[0].width)
  int advance = 0;  // lines[0].advance
  int height = 0;   // Layout.height
};
// True and that line as BreakLines would lay it out, the shift state and the remembered
// widths and fonts left as BreakLines leaves them; false, shape untouched and nothing
// reported, for any other value and when memory runs out (BreakLines then lays the value
// out, or meets the shortage and reports it, as if this had not been asked). The shape is
// written to the caller's place: an optional returned would be composed in memory from its
// members' stores and read back whole, which stalls the processor at every field.
bool LayOutAsOneLine(std::string_view text, const LayoutRequest& request, OneLineShape& shape);
class LayoutCharMemo;
// Closes the current line and opens the next one at the byte offset and character index.
// A memo, when given, answers for the characters the layout asked about before.
void StartNewLine(Layout& layout, const LayoutRequest& request, std::string_view text, int offset, int charIndex,
                  LayoutCharMemo* memo = nullptr);

int FontAt(const LayoutRequest& request, int charIndex, std::string_view textAt, LayoutCharMemo* memo = nullptr);
int UnderlineAt(const LayoutRequest& request, int charIndex);
int ColourAt(const LayoutRequest& request, int charIndex);
int SubSuperAt(const LayoutRequest& request, int charIndex);
struct IndentState {
  int level = 0;
  bool begins = false;  // an indent run begins exactly at the character
};
IndentState IndentRunAt(const LayoutRequest& request, int charIndex);
// The position of indent level's stop, reduced to the largest stop within usableWidth.
int IndentAt(const LayoutRequest& request, int level, int usableWidth);
// Position of tab stop number k (from 1); a stop beyond the list cannot be reached.
int64_t TabStopPosition(std::span<const int> stops, int k);
// Distance from position to the next stop; negative when the stop lies beyond the list.
int NextTabDistance(int position, std::span<const int> stops);

// Fills layout.runs for one line of the table. 1, or 0 when memory runs out (-4).
int SplitLineIntoRuns(std::string_view text, const TextLine& line, const LayoutRequest& request, Layout& layout);
