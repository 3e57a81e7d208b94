// Xerox Metacode images: a printer image file sent in the stream between a DJDE FILE
// record and a DJDE IMAGE record that places it. Each graphic file goes into the stream
// once a job; later uses place the image again by its name.
#pragma once

#include <cstdint>
#include <string>

struct ImageRecord;

namespace drivers {

// Phases 0 to 2 of the row protocol collect the rows and write the file and its
// records; phase 3 places an image sent before, rowOrName being the graphic's file name
// (its image table entry gives the image's name) or the image's own name. 1, -18 (no
// temporary file), -400 (an image too large for the file's 16-bit fields).
int OutputImageDJDE(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);

// The 128-byte file label of a printer file of size bytes (after the label).
std::string BuildFileLabel(const std::string& name, const std::string& type, int64_t size, int recordSize,
                           int blockSize, char mark);
// The 513-byte ImgFormat master preamble.
std::string BuildImgFormatPreamble(int widthBits, int paddedRows, int64_t dataLength);
// The first six characters of the name in radix 40, as two words.
void EncodeRadix40Name(const std::string& name, uint16_t words[2]);
int Radix40Code(char c);

}  // namespace drivers
