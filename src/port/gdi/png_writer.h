// A PNG file of 0x00RRGGBB pixels: colour-mapped at the smallest bit depth when the
// picture has 256 colours or fewer (a page of black bars and text is mostly two), 8-bit
// RGB otherwise. The pages and bitmaps of the raster contexts are written through it.
#pragma once

#include <cstdint>
#include <string>

#include "port/gdi/gdi_types.h"

namespace port::gdi {

// rows of width pixels, stride pixels apart (the high byte of each is ignored); the
// file is replaced whole or, on failure, error names the reason.
bool WritePngFile(const uint32_t* pixels, int32_t width, int32_t height, std::size_t stride, const std::string& path,
                  GdiError& error);

}  // namespace port::gdi
