// The TIFF import filter (libtifflt32.so): the first image of the file decoded by the TIFF
// decoder (imaging/; Group 3 and 4 data through libtiff, loaded by the first such picture)
// and recorded as a metafile of one StretchDIBits.
#include <string>

#include "imaging/decoder_libraries.h"
#include "imaging/decoders.h"
#include "lib/graphics/filters/filter_import.h"

namespace {

const TiffApi* TiffLibraryOrNone() {
  std::string name, error;
  return ImagingTiffLibrary(name, error);
}

}  // namespace

extern "C" int GetFilterInfo(int16_t, char*, void** preferences, void*) { return FilterInfo(preferences); }

extern "C" int ImportGr(HDC dc, const uint8_t* file, QvFilterPicture* picture, void*) {
  return FilterImportRasterFile(dc, file, picture, [](ImageByteSource& source, ImageRowSink& sink) {
    return DecodeTIFF(source, sink, TiffLibraryOrNone);
  });
}
