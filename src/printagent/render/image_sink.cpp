// The decoders' sink over the image row protocol, and the readers whose decoding is all
// in the decoders (BMP, GIF, PCX, JPEG): each opens the graphic through the resource
// reader and decodes it into the pipeline.
#include <cstdint>
#include <vector>

#include "imaging/decoders.h"
#include "printagent/render/image_decoders.h"
#include "printagent/render/image_io.h"
#include "printagent/render/image_readers.h"
#include "printagent/render/image_row.h"
#include "runtime/log.h"

int ImageRecordSink::Begin(const ImagePicture& picture) {
  record_.kind = picture.kind;
  record_.invert = picture.invert;
  record_.bitsPerPixel = picture.bitsPerPixel;
  record_.width = picture.width;
  record_.height = picture.height;
  record_.bytesPerRow = picture.bytesPerRow;
  record_.colourMap = picture.colourMap;
  record_.colourMapSize = static_cast<int32_t>(picture.colourMap.size());
  ImageTakeResolution(record_.resolution, picture.resolution);
  return ImageRow(kImageBegin, {.name = name_}, x_, y_, record_);
}

int ImageRecordSink::Row(std::vector<uint8_t>& row) { return ImageRow(kImageRow, {.row = &row}, x_, y_, record_); }

int ImageRecordSink::End() { return ImageRow(kImageEnd, {}, x_, y_, record_); }

void ImageRecordSink::Report(int n, const char* text) {
  if (text != nullptr)
    MsgReportStr(n, text);
  else
    ImageReport(n, name_);
}

bool ImageRecordSink::Silent() { return ImageInSilentField(); }

namespace {

using Decoder = int (*)(ImageByteSource&, ImageRowSink&);

int PrintDecoded(Decoder decode, const char* name, int x, int y, ImageRecord& record) {
  ImageFile file;
  if (!file.Open(name)) {
    ImageReport(-127, name);
    return 0;
  }
  ImageRecordSink sink(name, x, y, record);
  return decode(file, sink);
}

}  // namespace

int PrintBMP(const char* name, int x, int y, ImageRecord& record) { return PrintDecoded(DecodeBMP, name, x, y, record); }
int PrintGIF(const char* name, int x, int y, ImageRecord& record) { return PrintDecoded(DecodeGIF, name, x, y, record); }
// PCX data are read a byte at a time by its run-length decoder: the file is read in one
// piece and decoded from memory (PDF417 symbols come this way, one a field), unless it is
// too large to hold, when it is decoded from the file.
int PrintPCX(const char* name, int x, int y, ImageRecord& record) {
  constexpr int64_t kPcxInMemory = int64_t{64} << 20;
  ImageFile file;
  if (!file.Open(name)) {
    ImageReport(-127, name);
    return 0;
  }
  const int64_t size = file.Size();
  ImageRecordSink sink(name, x, y, record);
  if (size < 0 || size > kPcxInMemory || !file.Seek(0)) {
    file.Seek(0);
    return DecodePCX(file, sink);
  }
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  const std::size_t got = file.Read(bytes.data(), bytes.size());
  ImageMemorySource memory(bytes.data(), got);
  return DecodePCX(memory, sink);
}

int PrintJPEG(const char* name, int x, int y, ImageRecord& record) {
  ImageFile file;
  if (!file.Open(name)) {
    ImageReport(-127, name);
    return 0;
  }
  const JpegApi* api = JpegLibrary();
  if (api == nullptr) return kImageLibraryMissing;
  ImageRecordSink sink(name, x, y, record);
  return DecodeJPEG(file, sink, *api);
}
