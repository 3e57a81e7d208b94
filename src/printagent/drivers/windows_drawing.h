// Drawing on the Windows printer (output languages 6 and 20): print position, text and
// its colour, fonts with rotation, subform offsets, rules and raster images. Form
// coordinates are dots at the form's resolution; each primitive divides them by the
// scales (form resolution over device resolution) and rounds to the nearest device dot,
// once. Images arrive row by row and are drawn as device-independent bitmaps, turned by a
// right angle with a world transform or by turning the pixels first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "port/gdi/gdi_types.h"

struct ImageRecord;

namespace winprint {

void GdiMoveTo(int x, int y);
// Draws text at the device position: symbol set 103 as UTF-16LE, any other as 8-bit
// text in the font's character set. 0.
int GdiTextOut(const char* text, std::size_t byteLength, int symbolSet);
int GdiSetTextColour(int colour);  // palette 0's colour; 0
// Creates and selects the Windows font for form font i (regular fonts, from 0); 0, or -1
// after message -3002 or -3003.
int GdiSelectFont(int i);
int GdiSelectFontRotated(int angle, int i);
// The subform lands at (x, y) form dots: the viewport origin moves there until its end.
void GdiBeginSubform(int x, int y);
void GdiEndSubform();
// A rule: a bar from (x, y1) down to y2, width dots to the right, turned by angle about
// the pivot; colour above 1 a palette colour. Positions and width are form dots. 0, or -99
// without a brush.
int GdiDrawRule(int x, int y1, int y2, int width, int angle, int pivotX, int pivotY, int colour);
// Phase 0 begins an image, 1 adds a row, 2 draws it at (x, y). 1, or 0 (message -3004)
// when the bitmap cannot be had.
int GdiImageRows(int phase, const uint8_t* row, int x, int y, ImageRecord& image);
// The scale of an image from the device resolution, its own and its box.
double GdiImageScale(const ImageRecord& image);

// The pure parts, for tests: a rule's device rectangle (right and bottom outside it)
// and its device width.
struct DeviceRule {
  port::gdi::Rect rect;
  int32_t width = 0;
};
DeviceRule ScaleRule(int x, int y1, int y2, int width, int angle, int pivotX, int pivotY, double scaleX,
                     double scaleY);
// The padded row length of an image and one row stored complemented (grey as RGB, RGB as
// blue-green-red), padding 0xFF.
uint32_t ImageRowBytes(const ImageRecord& image);
void StoreImageRow(const ImageRecord& image, const uint8_t* row, uint8_t* out, uint32_t rowBytes);
// The bitmap header of an assembled image (kind 7 as 24 bits, a 1-bit image without
// palette black and white).
port::gdi::BitmapInfo ImageBitmapInfo(const ImageRecord& image, uint32_t rowBytes);

}  // namespace winprint
