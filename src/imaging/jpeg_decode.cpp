// JPEG files, decoded by libjpeg reading through the byte source.
//
// Greyscale images become grey rows (kind 7), everything else RGB rows; CMYK and YCCK
// images are decoded as CMYK and converted to RGB here (Adobe files store the inks
// inverted). Every sample is complemented (the row conventions).
//
// The orientation a camera or scanner records (EXIF tag 0x0112 in the first image file
// directory of the APP1 "Exif" segment: a TIFF header, II or MM, then IFD0's entries of
// 12 bytes: tag, type, count, value) is applied: the decoded rows are kept and handed on
// turned as the tag says, 1 as stored, 2 mirrored, 3 turned half round, 4 flipped, 5
// transposed, 6 turned a quarter clockwise, 7 transversed, 8 a quarter anticlockwise.
//
// libjpeg reports fatal errors through its error_exit handler, which longjmps back.
// Everything between setjmp and the library calls lives in the plain functions below,
// which hold no objects with destructors; rows are handed to the sink only between
// those calls. The caller loads the library (decoder_libraries.h).
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/decoder_libraries.h"
#include "imaging/decoders.h"
#include "imaging/oriented_rows.h"
#include "imaging/image_limits.h"

namespace {

constexpr std::size_t kSourceBuffer = 4096;

// The library's error manager with our return point and the sink that hears of faults.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf back;
  ImageRowSink* sink;
};

// The data source over the byte source.
struct JpegSource {
  jpeg_source_mgr manager;
  ImageByteSource* file;
  JOCTET buffer[kSourceBuffer];
};

struct JpegJob {
  const JpegApi* api;
  jpeg_decompress_struct info;
  JpegError error;
  JpegSource source;
  bool created;
  bool started;
};

void JPEGErrorExit(j_common_ptr info) {
  JpegError* e = reinterpret_cast<JpegError*>(info->err);
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  e->sink->Report(-400, text);
  std::longjmp(e->back, 1);
}

void JPEGOutputMessage(j_common_ptr info) {
  reinterpret_cast<JpegError*>(info->err)->sink->Report(-128, nullptr);
}

void SourceInit(j_decompress_ptr) {}
boolean SourceFill(j_decompress_ptr info) {
  JpegSource* s = reinterpret_cast<JpegSource*>(info->src);
  std::size_t n = s->file->Read(s->buffer, kSourceBuffer);
  if (n == 0) {
    // A file cut short ends in an end-of-image marker; the library warns of it.
    WARNMS(info, JWRN_JPEG_EOF);
    s->buffer[0] = 0xFF;
    s->buffer[1] = JPEG_EOI;
    n = 2;
  }
  s->manager.next_input_byte = s->buffer;
  s->manager.bytes_in_buffer = n;
  return TRUE;
}
void SourceSkip(j_decompress_ptr info, long n) {
  JpegSource* s = reinterpret_cast<JpegSource*>(info->src);
  while (n > static_cast<long>(s->manager.bytes_in_buffer)) {
    n -= static_cast<long>(s->manager.bytes_in_buffer);
    SourceFill(info);
  }
  if (n > 0) {
    s->manager.next_input_byte += n;
    s->manager.bytes_in_buffer -= static_cast<std::size_t>(n);
  }
}
void SourceTerm(j_decompress_ptr) {}

// Creates the decompressor, reads the header and starts decompression. 0, -128 after a
// library error, -129 for a picture too large to print.
int JpegBegin(JpegJob* j, ImageByteSource* file, ImageRowSink* sink) {
  j->info.err = j->api->std_error(&j->error.manager);
  j->error.manager.error_exit = JPEGErrorExit;
  j->error.manager.output_message = JPEGOutputMessage;
  j->error.sink = sink;
  if (setjmp(j->error.back)) return -128;
  j->api->CreateDecompress(&j->info, JPEG_LIB_VERSION, sizeof(j->info));  // jpeg_create_decompress
  j->created = true;
  j->source.file = file;
  j->source.manager.init_source = SourceInit;
  j->source.manager.fill_input_buffer = SourceFill;
  j->source.manager.skip_input_data = SourceSkip;
  j->source.manager.resync_to_restart = j->api->resync_to_restart;
  j->source.manager.term_source = SourceTerm;
  j->source.manager.bytes_in_buffer = 0;
  j->source.manager.next_input_byte = nullptr;
  j->info.src = &j->source.manager;
  j->api->save_markers(&j->info, JPEG_APP0 + 1, 0xFFFF);
  j->api->read_header(&j->info, TRUE);
  if (int r = ImageSizeCheck(j->info.image_width, j->info.image_height); r != 0) return r;
  if (j->info.jpeg_color_space == JCS_CMYK || j->info.jpeg_color_space == JCS_YCCK)
    j->info.out_color_space = JCS_CMYK;
  else if (j->info.jpeg_color_space != JCS_GRAYSCALE)
    j->info.out_color_space = JCS_RGB;
  j->api->start_decompress(&j->info);
  j->started = true;
  return 0;
}

int JpegReadRow(JpegJob* j, JSAMPROW row) {
  if (setjmp(j->error.back)) return -128;
  j->api->read_scanlines(&j->info, &row, 1);
  return 0;
}

int JpegFinish(JpegJob* j) {
  if (setjmp(j->error.back)) return -128;
  if (j->started) j->api->finish_decompress(&j->info);
  j->started = false;
  return 0;
}

void JpegDestroy(JpegJob* j) {
  if (j->created) j->api->destroy_decompress(&j->info);
  j->created = false;
}

// The EXIF orientation of the saved APP1 segments: 1 to 8, 1 without one (or a value
// out of range).
int ExifOrientation(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 14 || std::memcmp(m->data, "Exif\0\0", 6) != 0) continue;
    const JOCTET* t = m->data + 6;
    const std::size_t size = m->data_length - 6;
    const bool little = t[0] == 'I' && t[1] == 'I';
    if (!little && !(t[0] == 'M' && t[1] == 'M')) continue;
    auto u16 = [&](std::size_t at) -> unsigned {
      return little ? t[at] | t[at + 1] << 8 : t[at] << 8 | t[at + 1];
    };
    auto u32 = [&](std::size_t at) -> uint32_t {
      return little ? static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16
                    : static_cast<uint32_t>(u16(at)) << 16 | u16(at + 2);
    };
    const uint32_t ifd = u32(4);
    if (ifd > size || size - ifd < 2) continue;
    const unsigned entries = u16(ifd);
    for (unsigned k = 0; k < entries; ++k) {
      const std::size_t e = ifd + 2 + 12 * static_cast<std::size_t>(k);
      if (e + 12 > size) break;
      if (u16(e) != 0x0112) continue;
      const unsigned type = u16(e + 2), value = type == 3 ? u16(e + 8) : type == 4 ? u32(e + 8) : 0;
      return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
  }
  return 1;
}

struct JpegCleanup {
  JpegJob& job;
  ~JpegCleanup() { JpegDestroy(&job); }
};

}  // namespace

int DecodeJPEG(ImageByteSource& file, ImageRowSink& sink, const JpegApi& api) {
  // The job is plain data: the library's structures are filled by the calls below.
  JpegJob* job = new JpegJob{};
  job->api = &api;
  std::unique_ptr<JpegJob> owner(job);
  JpegCleanup cleanup{*job};
  if (int r = JpegBegin(job, &file, &sink); r != 0) {
    sink.Report(r, nullptr);
    return 0;
  }
  const jpeg_decompress_struct& info = job->info;
  ImagePicture record;
  const bool cmyk = info.out_color_space == JCS_CMYK;
  const bool inverted = cmyk && info.saw_Adobe_marker;
  const std::size_t width = info.output_width;
  const std::size_t inComponents = static_cast<std::size_t>(info.output_components);
  const std::size_t components = cmyk ? 3 : inComponents;
  std::vector<JSAMPLE> decoded(width * inComponents);
  if (sink.Silent()) return 0;

  record.kind = components == 1 ? kImageGrey : kImageRGB;
  record.invert = 0;
  record.bitsPerPixel = static_cast<int32_t>(8 * components);
  const int orientation = ExifOrientation(info);
  const std::size_t height = info.output_height;
  record.width = static_cast<int32_t>(orientation >= 5 ? height : width);
  record.bytesPerRow = static_cast<int32_t>((orientation >= 5 ? height : width) * components);
  record.height = static_cast<int32_t>(orientation >= 5 ? width : height);
  record.colourMap.clear();
  int64_t dpi = 72;
  if (info.density_unit == 1)
    dpi = info.X_density;
  else if (info.density_unit == 2)
    dpi = static_cast<int64_t>(info.X_density * 2.54);
  record.resolution = dpi;

  const int started = sink.Begin(record);
  // A writer that failed fails the image; the file itself was sound.
  if (started < 0) return started;
  if (started != 1) {
    sink.Report(-129, nullptr);
    return 0;
  }
  std::vector<uint8_t> row(width * components);
  // A turned picture is kept whole, then handed on turned (its size passed the limit).
  std::vector<uint8_t> kept;
  if (orientation != 1) kept.reserve(width * height * components);
  int result = started;
  while (info.output_scanline < info.output_height) {
    if (JpegReadRow(job, decoded.data()) != 0) {
      sink.Report(-128, nullptr);
      result = 0;
      break;
    }
    if (row.size() < width * components) row.resize(width * components);
    if (cmyk) {
      // RGB = (1 - C)(1 - K) and so on; the stored complemented value is 255 minus that.
      for (std::size_t i = 0; i < width; ++i) {
        const JSAMPLE* p = &decoded[4 * i];
        const unsigned k = inverted ? p[3] : 255u - p[3];
        for (std::size_t c = 0; c < 3; ++c) {
          const unsigned v = inverted ? p[c] : 255u - p[c];
          row[3 * i + c] = static_cast<uint8_t>(255 - (v * k + 127) / 255);
        }
      }
    } else {
      for (std::size_t i = 0; i < width * components; ++i) row[i] = static_cast<uint8_t>(255 - decoded[i]);
    }
    if (orientation != 1)
      kept.insert(kept.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(width * components));
    else
      sink.Row(row);
  }
  // Rows the file did not hold are paper, as the sink would have had them.
  if (orientation != 1) {
    kept.resize(width * height * components, 0);
    ImageSendOriented(kept, width, height, width * components, static_cast<int>(8 * components), orientation,
                      (orientation >= 5 ? height : width) * components, sink);
  }
  // The sink may do its work only at the end.
  const int ended = sink.End();
  if (result != 0 && JpegFinish(job) != 0) sink.Report(-128, nullptr);
  if (ended < 0) return ended;
  return result != 0 ? ended : 0;
}
