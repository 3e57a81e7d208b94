// The TIFF descriptor shared by the TIFF decoder, its CCITT Modified Huffman decoder and
// the print agent's pass-through of CCITT strips to printers that decode them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/byte_source.h"
#include "imaging/decoders.h"
#include "imaging/image_limits.h"

struct tiff;  // the TIFF library's handle

// The decoder position of Modified Huffman data: the strip being read, the next row
// it gives, and its byte buffer.
struct G3State {
  int64_t strip = -1;
  int64_t nextRow = -1;
  int64_t filePos = 0;   // next byte of the strip to read into the buffer
  int64_t stripEnd = 0;  // one past the strip's last byte
  std::vector<uint8_t> buffer;
  std::size_t bufferPos = 0;
  uint32_t bits = 0;  // bits of the current byte not yet used, most significant first
  int bitCount = 0;
};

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
  tiff* library = nullptr;    // open for Group 3 and 4 data that is decoded
  const TiffApi* libraryApi = nullptr;  // reads through file, seeking before each read
  // PackBits: the next row and where its data starts.
  int64_t packNextRow = -1;
  int64_t packPos = 0;
  G3State g3;
};

// Modified Huffman (TIFF compression 2): decodes row `row` into buffer (bytes per
// scanline bytes, a set bit black in coding terms). 0, -128 (read error) or -129
// (corrupt data).
int G3DecodeRow(TiffDescriptor& d, uint8_t* buffer, int64_t row);
// The next row is decoded from the start of its strip.
void G3ResetRow(TiffDescriptor& d);

// Reads the first directory of d.file and checks that the picture can be decoded; Group 3
// and 4 data opens the TIFF library when decodeCCITT is set. 0, a message number, or
// kImageLibraryMissing when the loader gave no library.
int TifReadDirectory(TiffDescriptor& d, bool decodeCCITT, TiffLibraryLoader library, ImageRowSink& sink);
// Describes the picture to the sink and hands it the rows; the sink's results.
int TIFFStreamRows(TiffDescriptor& d, ImageRowSink& sink);
// Closes the TIFF library's handle, if any.
void TifCloseDescriptor(TiffDescriptor& d);
