#include "printagent/drivers/image_output.h"

#include <algorithm>

#include "printagent/drivers/output_languages.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/not_built.h"
#include "printagent/render/image_row.h"

namespace drivers {

namespace {

int FormResolution() {
  const int xdpi = Job().xdpi;
  return xdpi > 0 ? xdpi : 300;
}

int RasterResolution() {
  const int raster = Job().loadedForm.imageXdpi;
  return raster > 0 ? raster : FormResolution();
}

}  // namespace

int OutputImage(int, const unsigned char*, int, int, ImageRecord&) {
  switch (Job().OutputLanguage) {
    case kLangPCL: case kLangPostScript: case kLangCSI: case kLangBracket: case kLangPrescribe:
    case kLangPCLXL: case kLangZPLStored: case kLangZPL: case kLangESCPage: case kLangXML:
    case kLangDPL: case kLangIPL: case kLangTEC: case kLangPDF: case kLangMetacode:
      return ReportNotBuilt("Image output");
    case kLangWindows: case kLangWindowsFormFonts:
      return ReportNotBuilt("Windows printer output");
    default:
      return 0;
  }
}

int OutputColourImage(int, const unsigned char*, int, int, ImageRecord&) {
  switch (Job().OutputLanguage) {
    case kLangPCL: case kLangPostScript: case kLangCSI: case kLangPCLXL: case kLangDPL: case kLangXML:
    case kLangPDF:
      return ReportNotBuilt("Colour image output");
    case kLangWindows: case kLangWindowsFormFonts:
      return ReportNotBuilt("Windows printer output");
    default:
      return 0;
  }
}

bool PCLImageResolutionSupported(const ImageRecord& image) {
  if (image.kind != kImageBilevel) return false;
  const int raster = RasterResolution();
  switch (image.resolution) {
    case 75: case 100: case 150: case 300: return true;
    case 200: case 600: return raster >= 600;
    case 1200: return raster >= 1200;
    default: return false;
  }
}

void ComputeImageScale(ImageRecord& image) {
  const int lang = Job().OutputLanguage;
  const int form = FormResolution();
  int device = RasterResolution();
  if (lang == kLangPCL && PCLImageResolutionSupported(image))
    device = image.resolution;
  else if (lang == kLangPostScript || lang == kLangPCLXL || lang == kLangPDF)
    device = form;
  if (image.boxWidth <= 0 || image.boxHeight <= 0) {
    image.scale = static_cast<double>(device) / (image.resolution > 0 ? image.resolution : 300);
    return;
  }
  if (image.width <= 0 || image.height <= 0) return;
  // PostScript scales in the form's own units; the others in device dots.
  const double f = lang == kLangPostScript ? 1.0 : static_cast<double>(device) / form;
  const double sx = image.boxWidth * f / image.width;
  const double sy = image.boxHeight * f / image.height;
  image.scale = std::min(sx, sy);
}

}  // namespace drivers
