/*
 * Picks the writer of an image from the job's output language, and works out the resolutions and
 * the scale that the writers rely on. The language is looked up again at each phase, so it must
 * stay the same from an image's begin to its end: the rows would otherwise reach a writer that
 * never saw the begin. The resolutions are read from the job at each call and fall back step by
 * step to 300, which keeps the divisions in the scale computation away from zero.
 */
#include "printagent/drivers/image_output.h"

#include <algorithm>

#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/label_images.h"
#include "printagent/drivers/metacode_images.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/merge/jobstate.h"
#include "printagent/render/image_row.h"
#include "runtime/log.h"

namespace drivers {

bool ImagePageLandscape() {
  // Without a current form page the answer is portrait, so the PCL writer leaves x unshifted.
  const FormPage* p = CurrentFormPage();
  return p != nullptr && p->orientation == 1;
}

int ImageFormXdpi() {
  const int xdpi = Job().xdpi;
  return xdpi > 0 ? xdpi : 300;
}

int ImageRasterXdpi() {
  const int raster = Job().loadedForm.imageXdpi;
  return raster > 0 ? raster : ImageFormXdpi();
}

// An unset vertical value falls back to the form's vertical resolution, not to the horizontal
// raster one.
int ImageRasterYdpi() {
  const int raster = Job().loadedForm.imageYdpi;
  if (raster > 0) return raster;
  return Job().ydpi > 0 ? Job().ydpi : 300;
}

int RefuseImage(const std::string& name, const char* why) {
  MsgReportStr2(-433, name.c_str(), why);
  return -433;
}

int OutputImage(int phase, const unsigned char* rowOrName, int x, int y, ImageRecord& image) {
  switch (Job().OutputLanguage) {
    case kLangPCL: return PCLOutputImage(phase, rowOrName, x, y, image);
    case kLangPostScript: return PSOutputImage(phase, rowOrName, x, y, image);
    case kLangCSI: return ISOOutputImage(phase, rowOrName, x, y, image);
    case kLangBracket: return ESCBracketOutputImage(phase, rowOrName, x, y, image);
    case kLangPrescribe: return PrescribeOutputImage(phase, rowOrName, x, y, image);
    case kLangPCLXL: return PCLXLOutputImage(phase, rowOrName, x, y, image);
    case kLangESCPage: return ESCPageOutputImage(phase, rowOrName, x, y, image);
    case kLangXML: return XMLOutputGraphic(phase, rowOrName, x, y, image);
    case kLangPDF: return PDFOutputImage(phase, rowOrName, x, y, image);
    case kLangMetacode: return drivers::OutputImageDJDE(phase, rowOrName, x, y, image);
    case kLangZPLStored: case kLangZPL: return ZPLOutputImage(phase, rowOrName, x, y, image);
    case kLangDPL: return DPLOutputImage(phase, rowOrName, x, y, image);
    case kLangIPL: return IPLOutputImage(phase, rowOrName, x, y, image);
    case kLangTEC: return TECOutputImage(phase, rowOrName, x, y, image);
    case kLangWindows: case kLangWindowsFormFonts:
      return ::GDIOutputImage(phase, rowOrName, x, y, image);
    default:
      return 0;
  }
}

// Only PCL and PostScript have a colour writer of their own; the other languages listed reuse the
// monochrome one, which tells the kinds apart by the image record.
int OutputColourImage(int phase, const unsigned char* rowOrName, int x, int y, ImageRecord& image) {
  switch (Job().OutputLanguage) {
    case kLangPCL: return PCLOutputColourImage(phase, rowOrName, x, y, image);
    case kLangPostScript: return PSOutputColourImage(phase, rowOrName, x, y, image);
    case kLangCSI: return ISOOutputImage(phase, rowOrName, x, y, image);
    case kLangPCLXL: return PCLXLOutputImage(phase, rowOrName, x, y, image);
    case kLangXML: return XMLOutputGraphic(phase, rowOrName, x, y, image);
    case kLangPDF: return PDFOutputImage(phase, rowOrName, x, y, image);
    case kLangDPL: return DPLOutputImage(phase, rowOrName, x, y, image);
    case kLangWindows: case kLangWindowsFormFonts:
      return ::GDIOutputImage(phase, rowOrName, x, y, image);
    default:
      return 0;
  }
}

// The PCL writer asks this too when it sends the resolution command, so the scale and the command
// agree. At a raster of 600, an image of 200 or 600 dpi passes and one of 1200 does not.
bool PCLImageResolutionSupported(const ImageRecord& image) {
  if (image.kind != kImageBilevel) return false;
  const int raster = ImageRasterXdpi();
  switch (image.resolution) {
    case 75: case 100: case 150: case 300: return true;
    case 200: case 600: return raster >= 600;
    case 1200: return raster >= 1200;
    default: return false;
  }
}

void ComputeImageScale(ImageRecord& image) {
  const int lang = Job().OutputLanguage;
  const int form = ImageFormXdpi();
  int device = ImageRasterXdpi();
  if (lang == kLangPCL && PCLImageResolutionSupported(image))
    device = image.resolution;
  else if (lang == kLangPostScript || lang == kLangPCLXL || lang == kLangPDF)
    device = form;
  if (image.boxWidth <= 0 || image.boxHeight <= 0) {
    // A 200 dpi image on a 600 dpi raster gets 3.0; a PCL image sent at its own resolution gets
    // exactly 1.0.
    image.scale = static_cast<double>(device) / (image.resolution > 0 ? image.resolution : 300);
    return;
  }
  // An empty image would divide by zero below; its scale keeps the value it came with.
  if (image.width <= 0 || image.height <= 0) return;
  // PostScript scales in the form's own units; the others in device dots.
  const double f = lang == kLangPostScript ? 1.0 : static_cast<double>(device) / form;
  // The box is in form dots, and f turns it into device dots. With form 300, device 600 and a box
  // of 600 x 300, an image of 1200 x 300 gives 1.0 and 2.0; the smaller, 1.0, keeps its
  // proportions and fits both sides.
  const double sx = image.boxWidth * f / image.width;
  const double sy = image.boxHeight * f / image.height;
  image.scale = std::min(sx, sy);
}

}  // namespace drivers
