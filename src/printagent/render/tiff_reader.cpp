// TIFF files (type words tif and gr3), decoded by the TIFF decoder (imaging/), unless
// the device takes CCITT data as it is (device flag 0x8000): then the Group 3 and 4 and
// Modified Huffman strips go to the printer undecoded, with their size in $ccitt_dl.
#include <algorithm>
#include <string>
#include <vector>

#include "imaging/tiff_descriptor.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/variables.h"
#include "printagent/render/image_decoders.h"
#include "printagent/render/image_io.h"
#include "printagent/render/image_readers.h"
#include "printagent/render/image_row.h"

namespace {

constexpr uint32_t kDevicePassCCITT = 0x8000;
constexpr std::size_t kPassPiece = 4096;

// Sends the strips as stored, in pieces of at most kPassPiece bytes: a strip of 10000 bytes goes
// out as 4096, 4096 and 1808. Returns 1 once the image has been begun and ended, or the negative
// result of the calls made before it begins.
int TIFFPassCCITT(TiffDescriptor& d, const char* name, int x, int y, ImageRecord& record) {
  CCITTImageInfo info;
  info.width = static_cast<int32_t>(d.width);
  info.height = static_cast<int32_t>(d.height);
  info.compression = d.compression;
  info.fillOrder = d.fillOrder;
  info.t4Options = d.t4Options;
  info.t6Options = d.t6Options;
  if (int r = PCLOutputCCITTImage(info); r < 0) return r;
  // The size is the sum of the strip lengths in the directory, so it is known and stored before
  // any strip is read.
  int64_t total = 0;
  for (int64_t c : d.stripByteCounts) total += c;
  if (int r = SetGlobalVar("$ccitt_dl", std::to_string(total).c_str()); r < 0) return r;

  record.kind = kImageBilevel;
  record.bitsPerPixel = 1;
  record.width = info.width;
  record.height = info.height;
  const int32_t rowBytes = static_cast<int32_t>(d.bytesPerScanline);
  record.bytesPerRow = rowBytes;
  PSOutputCCITTImage(kImageBegin, reinterpret_cast<const uint8_t*>(name), x, y, record);
  std::vector<uint8_t> piece(kPassPiece);
  for (std::size_t s = 0; s < d.stripOffsets.size(); ++s) {
    if (!d.file->Seek(d.stripOffsets[s])) break;
    for (int64_t left = d.stripByteCounts[s]; left > 0;) {
      const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(left, kPassPiece));
      const std::size_t got = d.file->Read(piece.data(), want);
      if (got == 0) break;
      // For a row call bytesPerRow carries the length of this piece, not of a scan line; the scan
      // line's length is put back before the end call.
      record.bytesPerRow = static_cast<int32_t>(got);
      PSOutputCCITTImage(kImageRow, piece.data(), x, y, record);
      left -= static_cast<int64_t>(got);
      // A short read ends this strip only; a failed seek ends them all. Either way the end call
      // below still closes the image.
      if (got < want) break;
    }
  }
  record.bytesPerRow = rowBytes;
  PSOutputCCITTImage(kImageEnd, nullptr, x, y, record);
  return 1;
}

}  // namespace

int PrintTIFF(const char* name, int x, int y, ImageRecord& record) {
  ImageFile file;
  if (!file.Open(name)) {
    ImageReport(-127, name);
    return 0;
  }
  TiffDescriptor d;
  // The descriptor only points to file, which must therefore outlive its use.
  d.file = &file;
  d.name = name;
  ImageRecordSink sink(name, x, y, record);
  const bool pass = (Job().deviceFlags & kDevicePassCCITT) != 0;
  // Even in a silent field the directory is read, so a bad file is reported there too, though no
  // image is put out.
  if (int r = TifReadDirectory(d, !pass, TiffLibrary, sink); r != 0) {
    TifCloseDescriptor(d);
    if (r == kImageLibraryMissing) return r;  // reported, and fails the job
    ImageReport(r, name);
    return 0;
  }
  int result = 0;
  if (!ImageInSilentField()) {
    result = d.passCCITT ? TIFFPassCCITT(d, name, x, y, record) : TIFFStreamRows(d, sink);
  }
  TifCloseDescriptor(d);
  return result;
}
