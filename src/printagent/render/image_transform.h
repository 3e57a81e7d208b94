// Bitmap rotation and scaling for output languages whose image writers can neither
// turn nor resize a picture. ImageTransformRows collects every row of an image into one
// bitmap, turns it by the record's rotation (RotateBitmap), resizes it by the record's
// scale (ScaleBitmap) and streams the result to the writers at the end of the image.
//
// Bitmaps hold 1, 2, 4, 8, 16, 24 or 32 bits a pixel; rows are padded to a multiple of
// 4 bytes: ((width x bits + 31) / 32) x 4. Pixels of 1, 2 and 4 bits are packed most
// significant bits first; wider pixels are 1 to 4 whole bytes, copied byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ImageRecord;

// A view of pixel data; the data is not owned.
struct Bitmap {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  std::size_t bytesPerRow = 0;
  uint8_t* data = nullptr;
};

// Padded row length of a bitmap.
std::size_t BitmapRowBytes(int32_t width, int32_t bitsPerPixel);
Bitmap BitmapCreate(int32_t width, int32_t height, int32_t bitsPerPixel, uint8_t* data);
uint32_t BitmapGetPixel(const Bitmap& bitmap, int32_t x, int32_t y);
void BitmapSetPixel(Bitmap& bitmap, int32_t x, int32_t y, uint32_t value);

// Turns by a multiple of 90 degrees (angle modulo 360; 90 a quarter counter-clockwise,
// 270 clockwise; any other angle an unchanged copy). width and height become those of the
// result. Empty on failure (a size below 1).
std::vector<uint8_t> RotateBitmap(const uint8_t* data, int32_t& width, int32_t& height, int angle,
                                  int32_t bitsPerPixel);
// Nearest-neighbour resize by the record's scale; width and height become those of the
// result. Empty when a size is or would become 0, or the result would pass the picture
// size limit (image_io.h).
std::vector<uint8_t> ScaleBitmap(const uint8_t* data, int32_t& width, int32_t& height, const ImageRecord& record);

// The transform stage of the row protocol: 1, or -4 when the image cannot be turned or
// resized (nothing is written for it); at phase 2 the writers' result.
int ImageTransformRows(int phase, const uint8_t* row, int x, int y, ImageRecord& record);
