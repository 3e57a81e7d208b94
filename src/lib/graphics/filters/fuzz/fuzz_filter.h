// The shared body of the import filters' fuzz targets: each input is written to a file in
// a private directory and imported by the filter's ImportGr onto a memory context; the
// import ends with a result of the filter's table, and a picture it makes is a metafile
// that plays (where a raster context can draw it). Pictures of up to 2^18 pixels keep each run short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imaging/image_limits.h"
#include "lib/graphics/filter_abi.h"
#include "lib/graphics/fuzz/fuzz_input_file.h"

extern "C" int ImportGr(HDC dc, const uint8_t* file, QvFilterPicture* picture, void* preferences);

inline int FuzzFilterImport(const char* fileName, const uint8_t* data, std::size_t size) {
  static const bool limited = (ImagePixelLimit() = int64_t{1} << 18) > 0;
  static_cast<void>(limited);
  const std::string path = FuzzInputFile(fileName, data, size);
  if (path.empty()) return 0;
  uint8_t descriptor[kFilterFileSpecSize] = {};
  std::memcpy(descriptor + kFilterNameOffset, path.c_str(), path.size() + 1);
  const HDC memory = CreateCompatibleDC(0);
  QvFilterPicture picture{};
  const int result = ImportGr(memory, descriptor, &picture, nullptr);
  if (result < kFilterOk || result > kFilterFault) {
    std::fprintf(stderr, "ImportGr gave %d, not a result of the filters' table\n", result);
    std::abort();
  }
  if (result == kFilterOk) {
    // Raster contexts draw pictures of up to 32767 pixels a side (cairo's image surfaces).
    const int32_t w = picture.right - picture.left, h = picture.bottom - picture.top;
    const bool drawable = w <= 32767 && h <= 32767;
    QVMETAFILEINFO info{};
    if (picture.metafile == 0 || !qvGetMetaFileInfo(picture.metafile, &info) ||
        (!PlayMetaFile(memory, picture.metafile) && drawable)) {
      std::fprintf(stderr, "the picture made (%u, frame %d x %d) does not play\n", picture.metafile,
                   picture.right - picture.left, picture.bottom - picture.top);
      std::abort();
    }
    DeleteMetaFile(picture.metafile);
  }
  DeleteDC(memory);
  return 0;
}
