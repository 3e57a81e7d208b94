// Image output: the dispatch of images to the writer of the output language, and the
// scale computation every writer shares. The writers themselves are not part of this
// build: a language that has one reports it as not built (-99, which fails the job); a
// language without one prints nothing (0), as its dispatcher defines.
#pragma once

struct ImageRecord;

namespace drivers {

// Monochrome images. 1 on success, 0 when the language has no writer, or negative.
int OutputImage(int phase, const unsigned char* rowOrName, int x, int y, ImageRecord& image);
// RGB, palette and grey images, with the same results.
int OutputColourImage(int phase, const unsigned char* rowOrName, int x, int y, ImageRecord& image);

// Sets the image's scale factor: the device resolution over the image's (300 when
// unknown), or, with a requested box, the smaller of the box's ratios to the image. The
// device resolution is the image's own for PCL when the printer takes it, the form's
// horizontal resolution for PostScript, PCL XL and PDF, else the raster resolution.
void ComputeImageScale(ImageRecord& image);
// PCL raster at the image's own resolution: monochrome images at 75, 100, 150 or 300
// dpi; 200 and 600 with a raster resolution of 600 or more; 1200 with 1200 or more.
bool PCLImageResolutionSupported(const ImageRecord& image);

}  // namespace drivers
