#include "printagent/render/image_decoders.h"

#include <string>

#include "port/shared_library.h"
#include "runtime/log.h"

namespace {

// Binds name to field, giving up at the first function the library lacks.
#define QV_BIND(field, name) ok = ok && lib.Bind(api.field, name, error)

bool BindPng(const port::SharedLibrary& lib, PngApi& api, std::string& error) {
  bool ok = true;
  QV_BIND(sig_cmp, "png_sig_cmp");
  QV_BIND(create_read_struct, "png_create_read_struct");
  QV_BIND(create_info_struct, "png_create_info_struct");
  QV_BIND(destroy_read_struct, "png_destroy_read_struct");
  QV_BIND(set_longjmp_fn, "png_set_longjmp_fn");
  QV_BIND(longjmp, "png_longjmp");
  QV_BIND(error, "png_error");
  QV_BIND(set_read_fn, "png_set_read_fn");
  QV_BIND(get_io_ptr, "png_get_io_ptr");
  QV_BIND(set_keep_unknown_chunks, "png_set_keep_unknown_chunks");
  QV_BIND(set_chunk_malloc_max, "png_set_chunk_malloc_max");
  QV_BIND(read_info, "png_read_info");
  QV_BIND(get_IHDR, "png_get_IHDR");
  QV_BIND(get_pHYs, "png_get_pHYs");
  QV_BIND(get_valid, "png_get_valid");
  QV_BIND(set_strip_16, "png_set_strip_16");
  QV_BIND(set_palette_to_rgb, "png_set_palette_to_rgb");
  QV_BIND(set_tRNS_to_alpha, "png_set_tRNS_to_alpha");
  QV_BIND(set_expand_gray_1_2_4_to_8, "png_set_expand_gray_1_2_4_to_8");
  QV_BIND(set_interlace_handling, "png_set_interlace_handling");
  QV_BIND(read_update_info, "png_read_update_info");
  QV_BIND(get_bit_depth, "png_get_bit_depth");
  QV_BIND(get_color_type, "png_get_color_type");
  QV_BIND(get_channels, "png_get_channels");
  QV_BIND(get_rowbytes, "png_get_rowbytes");
  QV_BIND(get_PLTE, "png_get_PLTE");
  QV_BIND(read_row, "png_read_row");
  QV_BIND(read_image, "png_read_image");
  QV_BIND(read_end, "png_read_end");
  return ok;
}

#undef QV_BIND

// The table of lib, or nullptr after message 243.
template <typename Api>
const Api* LoadedOrReported(port::LazyLibrary<Api>& lib) {
  std::string error;
  const Api* api = lib.Get(error);
  if (api == nullptr) MsgReportStr2(kImageLibraryMissing, lib.name().c_str(), error.c_str());
  return api;
}

}  // namespace

// The libraries are never unloaded: a reader may hold a table until the process ends.
const PngApi* PngLibrary() {
  static auto* lib = new port::LazyLibrary<PngApi>({QV_PNG_SONAME}, BindPng);
  return LoadedOrReported(*lib);
}

// The decoders' libraries, reported alike.
template <typename Api>
const Api* DecoderOrReported(const Api* (*load)(std::string&, std::string&)) {
  std::string name, error;
  const Api* api = load(name, error);
  if (api == nullptr) MsgReportStr2(kImageLibraryMissing, name.c_str(), error.c_str());
  return api;
}

const JpegApi* JpegLibrary() { return DecoderOrReported(ImagingJpegLibrary); }
const TiffApi* TiffLibrary() { return DecoderOrReported(ImagingTiffLibrary); }
