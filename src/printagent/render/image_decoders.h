// The image decoding libraries (libpng here; libjpeg and libtiff are the decoders',
// imaging/decoder_libraries.h), loaded when a graphic of that kind is first read
// (port/shared_library.h). A library that cannot be loaded gives kImageLibraryMissing
// (imaging/decoders.h), after message 243: the job fails, since no graphic of that kind
// can print on this installation.
#pragma once

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "imaging/decoder_libraries.h"
#include "imaging/decoders.h"

struct PngApi {
  decltype(&png_sig_cmp) sig_cmp;
  decltype(&png_create_read_struct) create_read_struct;
  decltype(&png_create_info_struct) create_info_struct;
  decltype(&png_destroy_read_struct) destroy_read_struct;
  decltype(&png_set_longjmp_fn) set_longjmp_fn;  // behind png_jmpbuf
  decltype(&png_longjmp) longjmp;
  decltype(&png_error) error;
  decltype(&png_set_read_fn) set_read_fn;
  decltype(&png_get_io_ptr) get_io_ptr;
  decltype(&png_set_keep_unknown_chunks) set_keep_unknown_chunks;
  decltype(&png_set_chunk_malloc_max) set_chunk_malloc_max;
  decltype(&png_read_info) read_info;
  decltype(&png_get_IHDR) get_IHDR;
  decltype(&png_get_pHYs) get_pHYs;
  decltype(&png_get_valid) get_valid;
  decltype(&png_set_strip_16) set_strip_16;
  decltype(&png_set_palette_to_rgb) set_palette_to_rgb;
  decltype(&png_set_tRNS_to_alpha) set_tRNS_to_alpha;
  decltype(&png_set_expand_gray_1_2_4_to_8) set_expand_gray_1_2_4_to_8;
  decltype(&png_set_interlace_handling) set_interlace_handling;
  decltype(&png_read_update_info) read_update_info;
  decltype(&png_get_bit_depth) get_bit_depth;
  decltype(&png_get_color_type) get_color_type;
  decltype(&png_get_channels) get_channels;
  decltype(&png_get_rowbytes) get_rowbytes;
  decltype(&png_get_PLTE) get_PLTE;
  decltype(&png_read_row) read_row;
  decltype(&png_read_image) read_image;
  decltype(&png_read_end) read_end;
};

// The library's functions, loaded on the first call; nullptr after reporting message 243
// with the library's name and the loader's text.
const PngApi* PngLibrary();
const JpegApi* JpegLibrary();
const TiffApi* TiffLibrary();
