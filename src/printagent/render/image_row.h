// The image row protocol: how every picture the agent prints travels from its reader to
// the printer language's image writer.
//
// A reader fills an ImageRecord, then calls ImageRow with phase 0 (begin, with the
// graphic's name), once with phase 1 for each row from the top, and once with phase 2
// (end). ImageRow converts the rows to grey and then to bilevel where the device prints
// only black and white, buffers, rotates and scales the image where the output
// language's writer cannot, and hands the result to the writers behind
// driver_services.h (OutputImage, OutputColourImage).
//
// Row conventions, binding for every reader and writer (the decoders', imaging/row_sink.h):
//   bilevel (kind 1)  one bit a pixel, most significant bit first, 1 is printed (black);
//                     the bits after the last pixel of a row are 0
//   RGB (kind 2)      red, green, blue bytes, each stored complemented (255 - intensity),
//                     so that 0 means no ink
//   palette (kind 3)  pixel values stored complemented (2^b - 1 - index for b bits a
//                     pixel), indexing the colour map
//   grey (kind 7)     samples as the invert word says: 0 complemented (0 = white),
//                     1 plain luminance (0 = black)
// One image is in the pipeline at a time (the agent is single-threaded).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/row_sink.h"
#include "printagent/drivers/driver_services.h"

struct GraphicSpec;


// One graphic being printed, in the order of its words.
struct ImageRecord {
  int32_t kind = 0;          // 1 bilevel, 2 RGB, 3 palette, 7 grey; others are not printed
  int32_t invert = 0;        // grey samples: 0 complemented (0 = white), 1 plain luminance
  int32_t bitsPerPixel = 0;
  int32_t width = 0;         // pixels
  int32_t bytesPerRow = 0;
  int32_t height = 0;        // rows
  int32_t resolution = 0;    // dots per inch; 0 or below unknown
  int32_t gamma = 1000;      // gamma x 1000, from the graphic reference
  std::array<int32_t, 8> writerWords{};  // working words of the writers
  int32_t colourMapSize = 0;             // bytes (three an entry; one after grey conversion)
  std::vector<uint8_t> colourMap;        // red, green, blue bytes per entry
  int32_t rotation = 0;                  // degrees
  int32_t boxWidth = 0;                  // requested box in dots; 0 none
  int32_t boxHeight = 0;
  int32_t workWord = 0;
  double scale = 1.0;  // set by ComputeImageScale
};

// What one phase carries: at begin the graphic's name, for a row the reader's row
// buffer. The pipeline may enlarge the buffer (a palette row grows to a byte a pixel);
// the reader keeps using the buffer it then holds and never shrinks it below the
// record's bytes per row.
struct ImageRowRef {
  const char* name = nullptr;
  std::vector<uint8_t>* row = nullptr;
};

// The single entry of the row protocol; x, y is the image's top-left corner in dots.
// 1 when the phase went well; a reader stops on any other result of phase 0 and
// returns it. The record is given back as it came except for its colour map, which
// keeps what the phase left.
int ImageRow(int phase, ImageRowRef ref, int x, int y, ImageRecord& record);

// The last stage: kind 1 to OutputImage, an image the colour test sends to colour to
// OutputColourImage, kind 7 to the bilevel conversion; anything else is dropped (1).
int ImageRowToWriter(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& record);

// Prints the graphic a reference names at the current print position: settles the file,
// picks the reader by the type word or the extension and returns the reader's result
// (0 when nothing was printed).
int PrintGraphicFile(const GraphicSpec* spec);
