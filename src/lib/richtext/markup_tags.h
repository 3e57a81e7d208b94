// MarkupTag: the one numbering of markup commands shared by every tag map, reader and
// writer of the text library. 0 means no command.
#pragma once
#include <cstdint>

namespace qvMarkup {
// The values are the keys of the tag maps, so each must stay unique; 24 is not assigned. None is
// also what a map returns for a word it does not know. Line is written for a line feed inside a
// text run, Par for a paragraph mark. The enum is unscoped, so its names can be hidden: in a
// writer's member functions a plain Outdent means the sink's method, and the tag has to be written
// qvMarkup::Outdent.
enum MarkupTag : uint32_t {
  None = 0, Ignored = 1, StyleSheet = 2, Info = 3, ParaElement = 4, Par = 5, Pard = 6, Plain = 7, LineBreakElement = 8,
  HexChar = 9, IgnorableDest = 10, EnDash = 11, EmDash = 12, EmSpace = 13, EnSpace = 14, Bullet = 15, LQuote = 16,
  RQuote = 17, LDblQuote = 18, RDblQuote = 19, Line = 20, SpanElement = 21, SpanEnd = 22, StyleAttr = 23,
  Body = 25, Html = 26, BodyEnd = 27, HtmlEnd = 28, LineSpacing = 29,
  FirstIndent = 30, LeftIndent = 31, RightIndent = 32, Outdent = 33, SpaceBefore = 34, SpaceAfter = 35,
  Margins = 36, Font = 37, FontSize = 38, FontWeight = 39, FontStyle = 40, FontShorthand = 41, ValueBold = 42,
  ValueItalic = 43, ValueNormal = 44, DefaultFont = 45, Colour = 46, BoldOn = 47, BoldOff = 48, ItalicOn = 49,
  ItalicOff = 50, StrikeOn = 51, StrikeOff = 52, Underline = 53, UnderlineDouble = 54, UnderlineWord = 55,
  UnderlineDoubleWord = 56, ValueContinuous = 57, ValueSolid = 58, ValueNone = 59, UnderlineOff = 60,
  UnderlineElement = 61, UnderlineProperty = 62, UnderlineStyle = 63, UnderlineMode = 64, TextDecoration = 65,
  BaselineShift = 66, ValueBaseline = 67,
  Justify = 68, JustifyAll = 69, AlignLeft = 70, AlignCenter = 71, AlignRight = 72, AlignTop = 73, AlignMiddle = 74,
  AlignBottom = 75, Tab = 76, TabInterval = 77, TabStop = 78, TabLeft = 79, TabCenter = 80, TabRight = 81,
  TabDecimal = 82, UnitCm = 83, UnitPt = 84, UnitIn = 85, UnitMm = 86
};
}  // namespace qvMarkup
