// PNG files, decoded by libpng reading through the resource reader.
//
// What reaches the pipeline: 16-bit samples are cut to 8 bits; an alpha channel (colour
// types 4 and 6, or a tRNS chunk) is composited on white and dropped, which makes grey
// or RGB rows; grey images of 1 bit are bilevel, of 2, 4 or 8 bits grey; palette images
// keep their indices. Interlaced images are read whole, any height. Every sample is
// complemented (the row conventions).
//
// libpng reports errors by longjmp. Everything between setjmp and the library calls
// lives in the plain functions below, which hold no objects with destructors; rows are
// handed to the pipeline only between those calls. The library is loaded by the first
// PNG a job prints (image_decoders.h).
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "printagent/render/image_decoders.h"
#include "printagent/render/image_io.h"
#include "printagent/render/image_readers.h"
#include "printagent/render/image_row.h"
#include "runtime/log.h"

namespace {

// One PNG being read: the library's structures and what the set-up found.
struct PngJob {
  const PngApi* api = nullptr;
  ResourceHandle* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;     // after the transforms
  int channels = 0;     // after the transforms, alpha included
  bool alpha = false;   // the last channel is alpha
  bool interlaced = false;
  int compression = 0;
  int colourType = 0;   // after the transforms
  png_colorp palette = nullptr;
  int paletteEntries = 0;
  int64_t resolution = -1;  // dots per inch, -1 none
  std::size_t rowBytes = 0;
};

// 8 MiB: room for the largest colour profile or text chunk a print job carries.
constexpr png_alloc_size_t kMaxPngChunkBytes = png_alloc_size_t{8} << 20;

// The callbacks run inside the library, which is loaded by then.
void PngError(png_structp png, png_const_charp message) {
  MsgReportStr(-400, message != nullptr ? message : "PNG error");
  PngLibrary()->longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

void PngReadData(png_structp png, png_bytep out, size_t n) {
  const PngApi& api = *PngLibrary();
  ResourceHandle* h = static_cast<ResourceHandle*>(api.get_io_ptr(png));
  if (ResourceRead(out, 1, n, h) != n) api.error(png, "the file ends inside the image");
}

// png_jmpbuf of the library's headers, through the loaded library.
std::jmp_buf& PngJumpBuffer(const PngJob* j) {
  return *j->api->set_longjmp_fn(j->png, std::longjmp, sizeof(std::jmp_buf));
}

// Creates the structures, reads the header chunks and sets the transforms. 0, or -128
// after a library error.
int PngBegin(PngJob* j) {
  j->png = j->api->create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (j->png == nullptr) return -4;
  j->info = j->api->create_info_struct(j->png);
  if (j->info == nullptr) return -4;
  if (setjmp(PngJumpBuffer(j))) return -128;
  j->api->set_read_fn(j->png, j->file, PngReadData);
  // The library allocates and clears a text or profile chunk's buffer from its length
  // word before reading its bytes, so a damaged length costs gigabytes. Printing needs
  // none of these chunks: they are skipped unread (a skip past the end of the file fails
  // at once), and any other chunk is held to a bound.
  static const png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf";
  j->api->set_keep_unknown_chunks(j->png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 6);
  j->api->set_chunk_malloc_max(j->png, kMaxPngChunkBytes);
  j->api->read_info(j->png, j->info);
  int depth = 0, type = 0, interlace = 0, compression = 0, filter = 0;
  j->api->get_IHDR(j->png, j->info, &j->width, &j->height, &depth, &type, &interlace, &compression, &filter);
  j->compression = compression;
  j->interlaced = interlace != PNG_INTERLACE_NONE;

  png_uint_32 xppu = 0, yppu = 0;
  int unit = 0;
  if (j->api->get_pHYs(j->png, j->info, &xppu, &yppu, &unit) != 0 && unit == PNG_RESOLUTION_METER)
    j->resolution = static_cast<int64_t>(xppu * 0.0254 + 0.5);

  if (depth == 16) j->api->set_strip_16(j->png);
  if (j->api->get_valid(j->png, j->info, PNG_INFO_tRNS)) {
    // Transparency becomes an alpha channel, composited on white below.
    if (type == PNG_COLOR_TYPE_PALETTE) j->api->set_palette_to_rgb(j->png);
    j->api->set_tRNS_to_alpha(j->png);
  }
  if ((type & PNG_COLOR_MASK_ALPHA) && depth < 8) j->api->set_expand_gray_1_2_4_to_8(j->png);
  if (j->interlaced) j->api->set_interlace_handling(j->png);
  j->api->read_update_info(j->png, j->info);
  j->bitDepth = j->api->get_bit_depth(j->png, j->info);
  j->colourType = j->api->get_color_type(j->png, j->info);
  j->channels = j->api->get_channels(j->png, j->info);
  j->alpha = (j->colourType & PNG_COLOR_MASK_ALPHA) != 0;
  j->rowBytes = j->api->get_rowbytes(j->png, j->info);
  if (j->colourType == PNG_COLOR_TYPE_PALETTE) j->api->get_PLTE(j->png, j->info, &j->palette, &j->paletteEntries);
  return 0;
}

// Reads the next row (non-interlaced images). 0, or -128 after a library error.
int PngReadRow(PngJob* j, png_bytep row) {
  if (setjmp(PngJumpBuffer(j))) return -128;
  j->api->read_row(j->png, row, nullptr);
  return 0;
}

// Reads a whole interlaced image into rows. 0, or -128.
int PngReadImage(PngJob* j, png_bytepp rows) {
  if (setjmp(PngJumpBuffer(j))) return -128;
  j->api->read_image(j->png, rows);
  return 0;
}

// Reads the chunks after the image. 0, or -128.
int PngEnd(PngJob* j) {
  if (setjmp(PngJumpBuffer(j))) return -128;
  j->api->read_end(j->png, nullptr);
  return 0;
}

void PngDestroy(PngJob* j) {
  if (j->png != nullptr) j->api->destroy_read_struct(&j->png, j->info != nullptr ? &j->info : nullptr, nullptr);
  j->png = nullptr;
  j->info = nullptr;
}

// Turns a decoded row into the pipeline's row: alpha composited on white and dropped,
// every sample complemented.
void PngToPipelineRow(const PngJob& j, const uint8_t* in, uint8_t* out) {
  if (!j.alpha) {
    for (std::size_t i = 0; i < j.rowBytes; ++i) out[i] = static_cast<uint8_t>(255 - in[i]);
    return;
  }
  const std::size_t colours = static_cast<std::size_t>(j.channels) - 1;
  for (std::size_t p = 0; p < j.width; ++p) {
    const uint8_t* s = in + p * static_cast<std::size_t>(j.channels);
    const unsigned a = s[colours];
    for (std::size_t c = 0; c < colours; ++c) {
      const unsigned v = (s[c] * a + 255 * (255 - a) + 127) / 255;
      out[p * colours + c] = static_cast<uint8_t>(255 - v);
    }
  }
}

struct PngCleanup {
  PngJob& job;
  ~PngCleanup() { PngDestroy(&job); }
};

}  // namespace

int PrintPNG(const char* name, int x, int y, ImageRecord& record) {
  const PngApi* api = nullptr;
  {
    ImageFile probe;
    uint8_t signature[8];
    if (!probe.Open(name)) {
      ImageReport(-127, name);
      return 0;
    }
    api = PngLibrary();
    if (api == nullptr) return kImageLibraryMissing;
    if (!probe.ReadAll(signature, 8) || api->sig_cmp(signature, 0, 8) != 0) {
      ImageReport(-129, name);
      return 0;
    }
  }
  ImageFile file;
  if (!file.Open(name)) {
    ImageReport(-127, name);
    return 0;
  }
  PngJob job;
  job.api = api;
  job.file = file.handle();
  PngCleanup cleanup{job};
  if (int r = PngBegin(&job); r != 0) {
    ImageReport(r == -4 ? -4 : -128, name);
    return 0;
  }
  if (job.compression != 0 || !ImageSizeAcceptable(job.width, job.height)) {
    ImageReport(-129, name);
    return 0;
  }

  const int colours = job.alpha ? job.channels - 1 : job.channels;
  const int depth = job.bitDepth;
  record.width = static_cast<int32_t>(job.width);
  record.height = static_cast<int32_t>(job.height);
  record.bitsPerPixel = depth * colours;
  record.bytesPerRow = static_cast<int32_t>((static_cast<int64_t>(depth) * colours * job.width + 7) / 8);
  record.invert = 0;
  record.colourMap.clear();
  if (job.colourType == PNG_COLOR_TYPE_PALETTE) {
    // A map of 2^depth entries, so that complemented indices address it; entries the
    // palette lacks repeat its last colour.
    record.kind = kImagePalette;
    const std::size_t entries = std::size_t{1} << depth;
    record.colourMap.resize(3 * entries);
    for (std::size_t i = 0; i < entries; ++i) {
      const int k = std::min<int>(static_cast<int>(i), std::max(job.paletteEntries - 1, 0));
      const png_color c = job.paletteEntries > 0 ? job.palette[k] : png_color{0, 0, 0};
      record.colourMap[3 * i] = c.red;
      record.colourMap[3 * i + 1] = c.green;
      record.colourMap[3 * i + 2] = c.blue;
    }
  } else if (colours == 3) {
    record.kind = kImageRGB;
  } else {
    record.kind = depth > 1 ? kImageGrey : kImageBilevel;
  }
  record.colourMapSize = static_cast<int32_t>(record.colourMap.size());
  ImageTakeResolution(record.resolution, job.resolution >= 0 ? job.resolution : 75);
  if (ImageInSilentField()) return 0;

  const int started = ImageRow(kImageBegin, {.name = name}, x, y, record);
  // A writer that failed fails the image; the file itself was sound.
  if (started < 0) return started;
  if (started != 1) {
    ImageReport(-129, name);
    return 0;
  }
  const std::size_t outBytes = static_cast<std::size_t>(record.bytesPerRow);
  const uint8_t lastMask =
      static_cast<uint8_t>(record.bitsPerPixel == 1 && job.width % 8 != 0 ? 0xFF << (8 - job.width % 8) : 0xFF);
  std::vector<uint8_t> row(std::max(outBytes, job.rowBytes));
  int result = started;
  if (!job.interlaced) {
    std::vector<uint8_t> decoded(job.rowBytes);
    for (png_uint_32 r = 0; r < job.height; ++r) {
      if (PngReadRow(&job, decoded.data()) != 0) {
        ImageReport(-128, name);
        result = 0;
        break;
      }
      if (row.size() < outBytes) row.resize(outBytes);
      PngToPipelineRow(job, decoded.data(), row.data());
      row[outBytes - 1] &= lastMask;
      ImageRow(kImageRow, {.row = &row}, x, y, record);
    }
  } else {
    std::vector<uint8_t> image(job.rowBytes * job.height);
    std::vector<png_bytep> rows(job.height);
    for (png_uint_32 r = 0; r < job.height; ++r) rows[r] = image.data() + r * job.rowBytes;
    if (PngReadImage(&job, rows.data()) != 0) {
      ImageReport(-128, name);
      result = 0;
    } else {
      for (png_uint_32 r = 0; r < job.height; ++r) {
        if (row.size() < outBytes) row.resize(outBytes);
        PngToPipelineRow(job, rows[r], row.data());
        row[outBytes - 1] &= lastMask;
        ImageRow(kImageRow, {.row = &row}, x, y, record);
      }
    }
  }
  // Where the pipeline scales or turns the image, the writer starts only at the end.
  const int ended = ImageRow(kImageEnd, {}, x, y, record);
  if (result != 0 && PngEnd(&job) != 0) ImageReport(-128, name);
  if (ended < 0) return ended;
  return result != 0 ? ended : 0;
}
