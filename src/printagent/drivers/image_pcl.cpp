// PCL 5 raster graphics for monochrome images: one transfer-raster command a row, no
// compression, at the image's own resolution where the printer takes it.
//
//   begin   ESC*t<dpi>R  ESC*p<x>x<y>Y  ESC*r<rows>T  ESC*r<width>S  [ESC*r0F]  ESC*r1A
//   row     ESC*b<bytes>W  <bytes>
//   end     ESC*rB  [ESC*r3F]  ESC*t<raster dpi>R
//
// On a landscape page a printer that turns raster itself (device flag 0x01) is put into
// presentation mode 0 for the image and back to 3 after it; without it the image's left
// edge moves right by its row count.
#include "printagent/drivers/device_text.h"
#include "printagent/drivers/image_output.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/merge/jobstate.h"
#include "printagent/render/image_row.h"

namespace drivers {

namespace {

bool PCLPresentationFrame() { return ImagePageLandscape() && (Job().deviceFlags & kFlagRotatesRaster) != 0; }

}  // namespace

int PCLOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  std::string cmd;
  if (phase == kImageBegin) {
    if (ImagePageLandscape() && !PCLPresentationFrame()) x += image.height;
    cmd = "\x1b*t";
    AppendInt(cmd, PCLImageResolutionSupported(image) ? image.resolution : ImageRasterXdpi());
    cmd += "R\x1b*p";
    AppendInt(cmd, x);
    cmd += 'x';
    AppendInt(cmd, y);
    cmd += "Y\x1b*r";
    AppendInt(cmd, image.height);
    cmd += "T\x1b*r";
    AppendInt(cmd, image.width);
    cmd += 'S';
    if (PCLPresentationFrame()) cmd += "\x1b*r0F";
    cmd += "\x1b*r1A";
  } else if (phase == kImageRow) {
    cmd = "\x1b*b";
    AppendInt(cmd, image.bytesPerRow);
    cmd += 'W';
    cmd.append(reinterpret_cast<const char*>(rowOrName), static_cast<std::size_t>(image.bytesPerRow));
  } else if (phase == kImageEnd) {
    cmd = "\x1b*rB";
    if (PCLPresentationFrame()) cmd += "\x1b*r3F";
    cmd += "\x1b*t";
    AppendInt(cmd, ImageRasterXdpi());
    cmd += 'R';
  }
  WriteOutputText(cmd);
  return 1;
}

}  // namespace drivers
