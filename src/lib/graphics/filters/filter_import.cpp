/*
 * Imports a raster picture file as a metafile. The file named in the descriptor is opened as a
 * byte source, the decoder pushes its rows through a FilterRasterSink into a FilterRaster, and
 * that bitmap is then recorded. A stage that fails ends the import with a kFilter result, and the
 * chain runs inside FilterGuard, so exceptions become results too.
 */
#include "lib/graphics/filters/filter_import.h"

#include <cstring>
#include <new>

#include "imaging/decoders.h"

bool FilterFileName(const uint8_t* descriptor, std::string& name) {
  const uint8_t* at = descriptor + kFilterNameOffset;
  // The search stops at the field's end, so an unterminated name is refused rather than read past.
  const void* end = std::memchr(at, 0, kFilterNameRoom);
  if (end == nullptr) return false;
  name.assign(reinterpret_cast<const char*>(at), static_cast<const uint8_t*>(end) - at);
  return true;
}

int FilterGuard(const std::function<int()>& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return kFilterNoMemory;
  } catch (...) {
    return kFilterFault;
  }
}

int FilterRecordRaster(HDC dc, const FilterRaster& raster, QvFilterPicture* picture) {
  const HDC recording = CreateEnhMetaFileA(dc, nullptr, nullptr, nullptr);
  if (recording == 0) return kFilterDrawing;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = raster.width;
  info.bmiHeader.biHeight = -raster.height;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(raster.bits.size());
  const int drawn = StretchDIBits(recording, 0, 0, raster.width, raster.height, 0, 0, raster.width, raster.height,
                                  raster.bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  const HMETAFILE metafile = CloseEnhMetaFile(recording);
  if (metafile == 0) return kFilterDrawing;
  // Checked only after closing: the recording has to be closed in either case, and closing yields
  // the handle to delete.
  if (drawn == 0) {
    DeleteMetaFile(metafile);
    return kFilterDrawing;
  }
  *picture = {};
  // The caller now owns the metafile; left and top stay 0 from the reset.
  picture->metafile = metafile;
  picture->right = raster.width;
  picture->bottom = raster.height;
  // Tested before narrowing: 40000 becomes 0 (unknown) instead of wrapping to -25536.
  picture->unitsPerInch = static_cast<int16_t>(raster.resolution > 0 && raster.resolution <= INT16_MAX ? raster.resolution : 0);
  return kFilterOk;
}

int FilterImportDecoded(HDC dc, ImageByteSource& source, QvFilterPicture* picture, const FilterDecoder& decode) {
  FilterRaster raster;
  FilterRasterSink sink(raster);
  // Tested first, since a decoder that never ran also leaves the sink incomplete. Other decoder
  // results are ignored; the sink decides.
  if (decode(source, sink) == kImageLibraryMissing) return kFilterLibraryMissing;
  if (!sink.Complete()) return kFilterNotPicture;
  return FilterRecordRaster(dc, raster, picture);
}

int FilterImportRasterFile(HDC dc, const uint8_t* descriptor, QvFilterPicture* picture, const FilterDecoder& decode) {
  return FilterGuard([&] {
    std::string name;
    if (descriptor == nullptr || picture == nullptr || !FilterFileName(descriptor, name)) return int{kFilterNameTooLong};
    ImageFileSource source;
    if (!source.Open(name)) return int{kFilterCannotOpen};
    return FilterImportDecoded(dc, source, picture, decode);
  });
}

int FilterInfo(void** preferences) {
  if (preferences != nullptr) *preferences = nullptr;
  return 0;
}
