// The JPEG import filter (libjpgflt32.so): the file decoded by the JPEG decoder (imaging/,
// libjpeg loaded on the first picture) and recorded as a metafile of one StretchDIBits.
#include <string>

#include "imaging/decoder_libraries.h"
#include "imaging/decoders.h"
#include "lib/graphics/filters/filter_import.h"

extern "C" int GetFilterInfo(int16_t, char*, void** preferences, void*) { return FilterInfo(preferences); }

extern "C" int ImportGr(HDC dc, const uint8_t* file, QvFilterPicture* picture, void*) {
  return FilterImportRasterFile(dc, file, picture, [](ImageByteSource& source, ImageRowSink& sink) {
    std::string name, error;
    const JpegApi* api = ImagingJpegLibrary(name, error);
    return api == nullptr ? kImageLibraryMissing : DecodeJPEG(source, sink, *api);
  });
}
