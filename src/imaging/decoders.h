// The picture decoders: BMP, GIF, PCX, TIFF (with CCITT Modified Huffman) and JPEG, each
// reading an open byte source and handing the picture to a row sink (row_sink.h). The
// print agent's image readers and the graphics import filters decode with them.
//
// Every decoder returns what its file and the sink's calls make of it, as the print
// agent's readers always have: 0 when nothing was handed on (the fault is reported to
// the sink first), the sink's Begin result when that was not 1, a negative End result,
// otherwise the decoder's own outcome (see each file). A size past the limit is -244 in
// every format. The reports:
//   BMP   -127 for headers it cannot use; -129 for rows the file does not hold
//   GIF   -129 not a GIF or no image, -128 the file ends early
//   PCX   -129 a size the lines cannot hold (other unusable headers give 0 silently)
//   TIFF  -129 a directory or layout it cannot decode, -128 read errors, -400 texts
//   JPEG  -128 after a library error (its text first as -400), -129 too large
#pragma once

#include "imaging/byte_source.h"
#include "imaging/row_sink.h"

struct JpegApi;
struct TiffApi;

// What a decoder gives when its library cannot be loaded: the loader has reported it,
// and no picture of that kind can be decoded on this installation.
inline constexpr int kImageLibraryMissing = -243;

// The TIFF library's table when a picture first needs it; nullptr (with the reason
// already given) when it cannot be loaded.
using TiffLibraryLoader = const TiffApi* (*)();

int DecodeBMP(ImageByteSource& source, ImageRowSink& sink);
int DecodeGIF(ImageByteSource& source, ImageRowSink& sink);
int DecodePCX(ImageByteSource& source, ImageRowSink& sink);
int DecodeJPEG(ImageByteSource& source, ImageRowSink& sink, const JpegApi& library);
// Decodes every layout, Group 3 and 4 data through the library.
int DecodeTIFF(ImageByteSource& source, ImageRowSink& sink, TiffLibraryLoader library);
