// What the import filters share: the file's name from the descriptor, the guard that keeps
// exceptions inside an entry point, a raster picture recorded as a metafile of one
// StretchDIBits, and a decoder's picture imported that way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imaging/byte_source.h"
#include "imaging/row_sink.h"
#include "lib/graphics/filter_abi.h"
#include "lib/graphics/filters/raster_picture.h"

// The name in the descriptor; false when it has no zero within its 130 bytes.
bool FilterFileName(const uint8_t* descriptor, std::string& name);

// Runs body and gives its result; an exception becomes kFilterNoMemory (allocation) or
// kFilterFault, never leaving the entry point.
int FilterGuard(const std::function<int()>& body) noexcept;

// Records the raster into a metafile on a recording context over dc: one StretchDIBits of
// the whole picture, frame 0, 0, width, height, units per inch its resolution.
int FilterRecordRaster(HDC dc, const FilterRaster& raster, QvFilterPicture* picture);

// Decodes the source with decode (an imaging decoder) and records the picture. A decoder
// result of kImageLibraryMissing is kFilterLibraryMissing.
using FilterDecoder = std::function<int(ImageByteSource&, ImageRowSink&)>;
int FilterImportDecoded(HDC dc, ImageByteSource& source, QvFilterPicture* picture, const FilterDecoder& decode);

// The whole of an import of a raster format: the file named by the descriptor, opened,
// decoded and recorded.
int FilterImportRasterFile(HDC dc, const uint8_t* descriptor, QvFilterPicture* picture, const FilterDecoder& decode);

// The preferences handle our filters leave: none.
int FilterInfo(void** preferences);
