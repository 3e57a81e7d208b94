// The decoders' sink over the image row protocol, and the readers whose decoding is all
// in the decoders (BMP, GIF, PCX, JPEG): each opens the graphic through the resource
// reader and decodes it into the pipeline.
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
int PrintPCX(const char* name, int x, int y, ImageRecord& record) { return PrintDecoded(DecodePCX, name, x, y, record); }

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
