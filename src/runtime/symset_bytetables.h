// The 14 built-in byte tables: which pairs of single-byte sets they translate and the
// substitute each writes for a character the target lacks. The table values are generated
// from the C library's code-page definitions by the build (tools/gen-symset-tables.cpp)
// into <build>/generated/runtime/tables/byte_<source>_<target>.inc; this list drives both
// the generator and the descriptors, and src/runtime/CMakeLists.txt names the files.
#pragma once

#include <cstdint>

#include "runtime/symset.h"

struct SymSetByteTableInfo {
  SymSetId source;
  SymSetId target;
  uint8_t defaultByte;
};

inline constexpr SymSetByteTableInfo kSymSetByteTableInfos[14] = {
    {2, 0, 0xFF},  {0, 2, 0xFF},  {5, 0, 0xFF},  {0, 5, 0x95},  {8, 0, 0xFF},
    {0, 8, 0xFF},  {5, 2, 0xDB},  {2, 5, 0x95},  {40, 2, 0xFF}, {2, 40, 0xFF},
    {40, 0, 0xFF}, {0, 40, 0xFF}, {41, 2, 0xFF}, {2, 41, 0xFF},
};
