// The logo raster: the system's own bilevel picture format (extension lgo, and the
// reader of every type no other reader claims). Numbers are little-endian.
//
//   OFFSET  SIZE                       DESCRIPTION
//   0       3                          magic "iLg"
//   3       5                          not examined
//   8       2                          width in pixels, signed, at least 1
//   10      2                          height in rows, signed, at least 1
//   12      height x ((width + 7) / 8) rows from the top, a bit a pixel, most significant
//                                      bit first, 1 black, each row padded to whole bytes
#include <cstring>
#include <vector>

#include "printagent/render/image_io.h"
#include "printagent/render/image_readers.h"
#include "printagent/render/image_row.h"

int PrintLogoRaster(const char* name, int x, int y, ImageRecord& record) {
  ImageFile file;
  if (!file.Open(name)) {
    ImageReport(-127, name);
    return 0;
  }
  uint8_t header[12];
  if (!file.ReadAll(header, 8)) {
    ImageReport(-128, name);
    return 0;
  }
  if (std::memcmp(header, "iLg", 3) != 0) {
    ImageReport(-129, name);
    return 0;
  }
  if (!file.ReadAll(header + 8, 2)) {
    ImageReport(-128, name);
    return 0;
  }
  const int16_t width = static_cast<int16_t>(GetU16LE(header + 8));
  if (width < 1) {
    ImageReport(-129, name);
    return 0;
  }
  if (!file.ReadAll(header + 10, 2)) {
    ImageReport(-128, name);
    return 0;
  }
  const int16_t height = static_cast<int16_t>(GetU16LE(header + 10));
  if (height < 1 || !ImageSizeAcceptable(width, height)) {
    ImageReport(-129, name);
    return 0;
  }
  if (ImageInSilentField()) return 0;

  record.kind = kImageBilevel;
  record.invert = 0;
  record.bitsPerPixel = 1;
  record.width = width;
  record.bytesPerRow = (width + 7) / 8;
  record.height = height;
  record.colourMapSize = 0;
  record.colourMap.clear();
  ImageTakeResolution(record.resolution, 300);

  const int started = ImageRow(kImageBegin, {.name = name}, x, y, record);
  if (started != 1) return started;
  const std::size_t rowBytes = static_cast<std::size_t>(record.bytesPerRow);
  std::vector<uint8_t> row(rowBytes);
  // The bits after the last pixel are cleared, whatever the file holds there.
  const uint8_t lastMask = static_cast<uint8_t>(width % 8 == 0 ? 0xFF : 0xFF << (8 - width % 8));
  for (int r = 0; r < height; ++r) {
    if (!file.ReadAll(row.data(), rowBytes)) {
      ImageReport(-128, name);
      break;
    }
    row[rowBytes - 1] &= lastMask;
    ImageRow(kImageRow, {.row = &row}, x, y, record);
  }
  // Where the pipeline scales or turns the image, the writer starts only at the end.
  if (const int ended = ImageRow(kImageEnd, {}, x, y, record); ended < 0) return ended;
  return started;
}
