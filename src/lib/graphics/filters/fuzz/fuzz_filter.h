// The shared body of the import filters' fuzz targets: each input is written to a file in
// a private directory and imported by the filter's ImportGr onto a memory context; the
// import ends with a result of the filter's table, and a picture it makes is a metafile
// that plays. Pictures of up to 2^18 pixels keep each run short.
#pragma once

#include <cstddef>
#include <cstdint>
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
  if (result < kFilterOk || result > kFilterFault) std::abort();  // not a result of the table
  if (result == kFilterOk) {
    if (picture.metafile == 0 || !PlayMetaFile(memory, picture.metafile)) std::abort();
    DeleteMetaFile(picture.metafile);
  }
  DeleteDC(memory);
  return 0;
}
