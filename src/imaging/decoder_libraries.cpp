#include "imaging/decoder_libraries.h"

#include "port/shared_library.h"

namespace {

// Binds name to field, giving up at the first function the library lacks.
#define QV_BIND(field, name) ok = ok && lib.Bind(api.field, name, error)

bool BindJpeg(const port::SharedLibrary& lib, JpegApi& api, std::string& error) {
  bool ok = true;
  QV_BIND(std_error, "jpeg_std_error");
  QV_BIND(CreateDecompress, "jpeg_CreateDecompress");
  QV_BIND(destroy_decompress, "jpeg_destroy_decompress");
  QV_BIND(resync_to_restart, "jpeg_resync_to_restart");
  QV_BIND(read_header, "jpeg_read_header");
  QV_BIND(start_decompress, "jpeg_start_decompress");
  QV_BIND(read_scanlines, "jpeg_read_scanlines");
  QV_BIND(finish_decompress, "jpeg_finish_decompress");
  return ok;
}

bool BindTiff(const port::SharedLibrary& lib, TiffApi& api, std::string& error) {
  bool ok = true;
  QV_BIND(SetErrorHandler, "TIFFSetErrorHandler");
  QV_BIND(SetWarningHandler, "TIFFSetWarningHandler");
  QV_BIND(ClientOpen, "TIFFClientOpen");
  QV_BIND(Close, "TIFFClose");
  QV_BIND(ScanlineSize, "TIFFScanlineSize");
  QV_BIND(ReadScanline, "TIFFReadScanline");
  return ok;
}

#undef QV_BIND

}  // namespace

const JpegApi* ImagingJpegLibrary(std::string& name, std::string& error) {
  static port::LazyLibrary<JpegApi> lib({QV_JPEG_SONAME}, BindJpeg);
  const auto* api = lib.Get(error);
  name = lib.name();
  return api;
}

const TiffApi* ImagingTiffLibrary(std::string& name, std::string& error) {
  static port::LazyLibrary<TiffApi> lib({QV_TIFF_SONAME}, BindTiff);
  const auto* api = lib.Get(error);
  name = lib.name();
  return api;
}
