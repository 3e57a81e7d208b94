// The TIFF descriptor shared by the TIFF decoder and the print agent's pass-through of
// CCITT strips to printers that decode them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/byte_source.h"
#include "imaging/decoders.h"
#include "imaging/image_limits.h"

struct tiff;  // the TIFF library's handle

struct TiffDescriptor {
  ImageByteSource* file = nullptr;  // the caller's, open
  std::string name = "picture";     // for the TIFF library's messages
  bool bigEndian = false;
  int64_t fileSize = 0;
  uint32_t subfileType = 0;
  int64_t width = 1;
  int64_t height = 1;
  int32_t bitsPerSample = 1;
  int32_t photometric = 0;
  int32_t compression = 1;
  int32_t samplesPerPixel = 1;
  int64_t rowsPerStrip = 32767;
  int32_t xResolution = 0;
  int32_t yResolution = 0;
  int32_t planar = 1;
  int32_t fillOrder = 1;
  std::vector<int64_t> stripOffsets;
  std::vector<int64_t> stripByteCounts;
  int64_t bytesPerScanline = 0;
  int32_t t4Options = 0;
  int32_t t6Options = 0;
  std::vector<uint8_t> colourMap;  // red, green, blue per entry
  int32_t resolutionUnit = 2;
  // Set when the strips are CCITT data to be passed on undecoded (our own directory
  // reader found them); otherwise the library decodes the picture.
  bool passCCITT = false;
  tiff* library = nullptr;              // open while the picture is decoded
  const TiffApi* libraryApi = nullptr;  // reads through file, seeking before each read
  bool tiled = false;
  int64_t tileWidth = 0;
  int64_t tileLength = 0;
  // True when the picture's layout is none the row conventions carry as it is (CMYK,
  // YCbCr, 16-bit colour, alpha, separate planes ...): the library's RGBA conversion
  // makes RGB rows of it, alpha laid on white paper.
  bool viaRGBA = false;
  // The Orientation tag (274), 1 to 8 as EXIF numbers them (1 rows from the top, left to
  // right); the rows reach the sink turned upright.
  int orientation = 1;
};

// Reads the first directory of d.file and checks that the picture can be decoded, by
// the TIFF library (which reads every compression and layout it knows). With
// decodeCCITT clear, CCITT strips (compressions 2, 3 and 4) are left undecoded for the
// caller to pass on: our own directory reader finds them. 0, a message number, or
// kImageLibraryMissing when the loader gave no library.
int TifReadDirectory(TiffDescriptor& d, bool decodeCCITT, TiffLibraryLoader library, ImageRowSink& sink);
// Describes the picture to the sink and hands it the rows; the sink's results.
int TIFFStreamRows(TiffDescriptor& d, ImageRowSink& sink);
// Closes the TIFF library's handle, if any.
void TifCloseDescriptor(TiffDescriptor& d);
