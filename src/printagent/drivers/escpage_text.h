// Text on Epson ESC/Page printers. The printer does not advance along a turned
// baseline, so turned text is placed a character at a time; Asian fonts take text as
// runs of full-width single-byte characters and JIS X 0208 double-byte characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace drivers {

// One positioned line of the field text driver: 0, or -4.
int ESCPageOutputText(const char* text, std::size_t length, int x, int y, int rotation);
int ESCPageWriteText(const char* text, std::size_t length, int rotation, int x, int y);
// Text in symbolSet, split into single- and double-byte runs; skipMove leaves the
// cursor where it is (text for the current position). 0, or -4.
int ESCPageWriteMixedText(char* text, std::size_t length, int symbolSet, int rotation, int x, int y, bool skipMove);
int ESCPageWriteSingleByteRun(const char* text, std::size_t count, int rotation, int& x, int& y);
int ESCPageWriteDoubleByteRun(const char* text, std::size_t count, int rotation, int& x, int& y);
int ESCPageWritePerCharWidths(const char* text, std::size_t length, int x, int y, int rotation);
int ESCPageWritePerCharFixed(const char* text, std::size_t length, int& x, int& y, int width, int rotation,
                             int bytesPerChar);
void AdvanceByRotation(int& x, int& y, int width, int rotation);
// A Shift-JIS pair turned into its JIS X 0208 code, in place.
void ConvertDoubleByteChar(char* pair);
// The full-width JIS X 0208 code of a JIS X 0201 character (0x2320 when it has none).
uint16_t SingleToDoubleByte(unsigned char c);

}  // namespace drivers
