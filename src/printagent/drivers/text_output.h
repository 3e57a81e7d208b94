// Text string, cursor and font output: the three primitives every piece of field text
// ends in. MoveCursor puts the device's print position at a point in dots,
// SelectDeviceFont makes a form font the device's current font, OutputTextString sends
// a run of text at the current position, converted into the font's symbol set and
// escaped as the language needs. Each switches on the job's output language.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/symset.h"

struct FontDef;

namespace drivers {

int MoveCursor(int x, int y, int font);       // 1
int EmitCursorMove(int x, int y, int font);   // 0 or a write status
int SelectDeviceFont(int font);               // 0 or a failure; on 0 the font is current
// text in the field data symbol set when convert is set, else in the font's own set.
int OutputTextString(const char* text, std::size_t length, int font, int colour, int convert);
int FindCarriageReturn(const char* text, int n);  // index of the first CR, -1 none
// Text of a field as a page language gets it: its control codes left out (CR kept when
// keepReturn; a byte of a multi-byte character of set is no control code). No symbol set
// prints them, and a value must never carry a command: a PJL printer's I/O layer takes
// ESC %-12345X for the universal exit whatever the language's parser is doing, even in
// transparent print data. Message 447 names the field and the count when any went.
std::string WithoutControlCodes(std::string_view text, SymSetId set, bool keepReturn);
void ResetCharPrinterPosition();

// The print position in dots, through the merge engine's print position.
void SetCurrentPositionDots(int x, int y);
void GetCurrentPositionDots(int& x, int& y);
void SaveCurrentPosition();

// The text converted from the source set into the current font's set (with the UTF-8
// fallback under UTF8TextConvert); -4 when a buffer cannot be had.
int ConvertToFontSet(const char* text, std::size_t length, bool fromFieldSet, std::string& out);
// The same as a view: of the text itself where it needs no conversion, else of storage,
// which then holds the converted text.
int TextInFontSet(const char* text, std::size_t length, bool fromFieldSet, std::string& storage,
                  std::string_view& out);
// The same for a caller that has the current font's set (FontSymbolSetOf) at hand.
int TextInFontSet(const char* text, std::size_t length, bool fromFieldSet, int fontSet, std::string& storage,
                  std::string_view& out);

// The form font's definition; null for a number the form has no font for.
const FontDef* FontDefOf(int font);
// The current font's selection text, pitch, advance and symbol set (0/"" without one).
const std::string& FontSelectionOf(int font);
int FontSymbolSetOf(int font);
int FontAdvanceOf(int font);
int FontPitchOf(int font);

}  // namespace drivers
