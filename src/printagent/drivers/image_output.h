// Image output: the dispatch of images to the writer of the output language, the scale
// computation every writer shares, and the writers of the page languages.
//
// Every writer follows the image row protocol: phase 0 begins an image at x, y (device
// dots; rowOrName is the graphic's name), phase 1 sends one row of bytes-per-row bytes,
// phase 2 ends it. Rows arrive in ink polarity (a set bit of a monochrome row is black,
// colour and grey samples are complemented). One image is written at a time: each
// writer keeps its position, row counter and block state in its own file between the
// begin and the end call. A writer gives 1 for a phase that went well, or a negative
// message number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ImageRecord;
struct CCITTImageInfo;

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

// --- The writers ----------------------------------------------------------------------
int PCLOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);
int PCLOutputColourImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);
int PCLXLOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);
int PSOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);
int PSOutputColourImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);
int PDFOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);
int ISOOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);
int ESCBracketOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);
int ESCPageOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);
int PrescribeOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);
int XMLOutputGraphic(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);

// CCITT data passed through undecoded: the document variables of the PCL templates
// (0, or the error of setting one), then the templates and the data themselves.
int PCLOutputCCITTImage(const CCITTImageInfo& info);
int PSOutputCCITTImage(int phase, const uint8_t* data, int x, int y, ImageRecord& image);

// The PostScript block machine shared by the monochrome and the colour writer: rows
// as hexadecimal strings of at most 65000 bytes a block, each block drawn by flush at
// its origin with its row count.
using PSBlockFlush = int (*)(long x, long y, const ImageRecord& image, int rows);
int PSImageBlocks(int phase, const uint8_t* row, int x, int y, ImageRecord& image, PSBlockFlush flush);
// The gsave, translate, rotate and scale of a block and its imagemask, as both writers
// start a block.
void PSAppendBlockMask(std::string& out, long x, long y, const ImageRecord& image, int rows);
// "[width 0 0 -rows 0 0]": the image's rows from the top, in the unit square.
void PSAppendImageMatrix(std::string& out, int width, int rows);

// PRESCRIBE raster: two bytes as 1 to 3 characters (fewer for small values).
std::string PrescribeEncodeBytePair(uint8_t b1, uint8_t b2);
// Standard base64 without padding characters; the number of characters appended.
std::size_t Base64EncodeRow(const uint8_t* bytes, std::string& out, std::size_t count);

// --- Shared by the writers ------------------------------------------------------------
// The current form page is landscape (orientation 1).
bool ImagePageLandscape();
// The form's horizontal resolution (300 when unset) and the raster resolutions of the
// library record (the form's when 0).
int ImageFormXdpi();
int ImageRasterXdpi();
int ImageRasterYdpi();
// An image whose sizes do not fit the command that carries them: message -433 naming
// the graphic with why, and -433, which fails the job.
int RefuseImage(const std::string& name, const char* why);

}  // namespace drivers
