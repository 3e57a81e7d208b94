// Windows metafiles (16-bit, with or without the placeable header) as filter pictures.
//
// Placeable header (22 bytes, little-endian), when the file opens with its key:
//   OFFSET  SIZE  DESCRIPTION
//   0       4     key 9A C6 CD D7 (0x9AC6CDD7)
//   4       2     handle (0)
//   6       8     bounding box: left, top, right, bottom (signed 16 bits, metafile units)
//   14      2     metafile units per inch
//   16      4     reserved
//   20      2     checksum (the XOR of the ten words before it)
// The picture's frame is the bounding box and its units per inch the header's; without the
// header, the bounds the converted picture covers, in pixels of the reference.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/graphics/filter_abi.h"

// The most bytes of a metafile a filter reads: 256 MiB.
inline constexpr std::size_t kFilterMaxMetafile = std::size_t{1} << 28;

int FilterImportMetafile(const uint8_t* bytes, std::size_t size, QvFilterPicture* picture);
