/*
 * Fills the tables of function pointers through which the decoders call libjpeg and libtiff. Each
 * accessor owns one static loader, built from a library file name and a bind function; Get hands
 * back the table or null, and the bind function looks up the table's entries by their exported
 * names.
 */
#include "imaging/decoder_libraries.h"

#include "port/shared_library.h"

namespace {

// Binds name to field, giving up at the first function the library lacks.
#define QV_BIND(field, name) ok = ok && lib.Bind(api.field, name, error)

// QV_BIND expands to code that uses the local names ok, lib, api and error, so these must keep
// their spelling. Once ok is false the && skips every later Bind, which leaves the remaining
// fields unassigned here and error untouched by further lookups.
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
  QV_BIND(save_markers, "jpeg_save_markers");
  return ok;
}

// A function added to TiffApi needs its own line here, or its pointer is not set by this binding.
bool BindTiff(const port::SharedLibrary& lib, TiffApi& api, std::string& error) {
  bool ok = true;
  QV_BIND(OpenOptionsAlloc, "TIFFOpenOptionsAlloc");
  QV_BIND(OpenOptionsFree, "TIFFOpenOptionsFree");
  QV_BIND(OpenOptionsSetMaxSingleMemAlloc, "TIFFOpenOptionsSetMaxSingleMemAlloc");
  QV_BIND(OpenOptionsSetErrorHandlerExtR, "TIFFOpenOptionsSetErrorHandlerExtR");
  QV_BIND(OpenOptionsSetWarningHandlerExtR, "TIFFOpenOptionsSetWarningHandlerExtR");
  QV_BIND(ClientOpenExt, "TIFFClientOpenExt");
  QV_BIND(Close, "TIFFClose");
  QV_BIND(GetField, "TIFFGetField");
  QV_BIND(GetFieldDefaulted, "TIFFGetFieldDefaulted");
  QV_BIND(IsTiled, "TIFFIsTiled");
  QV_BIND(ScanlineSize64, "TIFFScanlineSize64");
  QV_BIND(ReadScanline, "TIFFReadScanline");
  QV_BIND(TileSize64, "TIFFTileSize64");
  QV_BIND(TileRowSize64, "TIFFTileRowSize64");
  QV_BIND(ComputeTile, "TIFFComputeTile");
  QV_BIND(ReadEncodedTile, "TIFFReadEncodedTile");
  QV_BIND(RGBAImageOK, "TIFFRGBAImageOK");
  QV_BIND(RGBAImageBegin, "TIFFRGBAImageBegin");
  QV_BIND(RGBAImageGet, "TIFFRGBAImageGet");
  QV_BIND(RGBAImageEnd, "TIFFRGBAImageEnd");
  return ok;
}

#undef QV_BIND

}  // namespace

const JpegApi* ImagingJpegLibrary(std::string& name, std::string& error) {
  static port::LazyLibrary<JpegApi> lib({QV_JPEG_SONAME}, BindJpeg);
  // The name is set whether or not Get succeeded, so a caller given null can still say which
  // library was wanted.
  const auto* api = lib.Get(error);
  name = lib.name();
  return api;
}

const TiffApi* ImagingTiffLibrary(std::string& name, std::string& error) {
  // Separate from the JPEG loader, so asking for one table does not request the other.
  static port::LazyLibrary<TiffApi> lib({QV_TIFF_SONAME}, BindTiff);
  const auto* api = lib.Get(error);
  name = lib.name();
  return api;
}
