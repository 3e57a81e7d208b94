// The GIF import filter (libgifflt32.so): the file decoded by the GIF decoder (imaging/)
// and recorded as a metafile of one StretchDIBits.
#include "imaging/decoders.h"
#include "lib/graphics/filters/filter_import.h"

extern "C" int GetFilterInfo(int16_t, char*, void** preferences, void*) { return FilterInfo(preferences); }

extern "C" int ImportGr(HDC dc, const uint8_t* file, QvFilterPicture* picture, void*) {
  return FilterImportRasterFile(dc, file, picture, DecodeGIF);
}
