// What a picture hands a graphics import filter and what it expects back. A filter is a
// plug-in library (libbmpflt32.so ...) exporting two C entry points:
//
//   int GetFilterInfo(int16_t version, char* section, void** preferences, void* types)
//     called with 0, null, the address of a preferences handle that starts null, null;
//     its result is not used; the handle it leaves goes to ImportGr
//   int ImportGr(HDC dc, const uint8_t* file, QvFilterPicture* picture, void* preferences)
//     dc a memory context compatible with the reference (MM_TEXT); the low 16 bits of the
//     result are the outcome, 0 success
//
// File descriptor (140 bytes, all zero but the name):
//   OFFSET  SIZE  DESCRIPTION
//   10      130   the file's name, 8-bit, ending in a zero (at most 129 name bytes)
// Picture record (24 bytes, little-endian, filled by the filter):
//   0       4     HMETAFILE the filter made (the caller owns it)
//   4       16    frame: left, top, right, bottom (signed 32 bits)
//   20      2     units per inch of the frame (signed; 0 or below unknown)
//   22      2     not read
// No exception leaves an entry point: a fault is the result kFilterFault.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/gdi/api/gdi_handles.h"

inline constexpr std::size_t kFilterFileSpecSize = 140;
inline constexpr std::size_t kFilterNameOffset = 10;
inline constexpr std::size_t kFilterNameRoom = 130;  // the name and its zero

struct QvFilterPicture {
  uint32_t metafile;
  int32_t left, top, right, bottom;
  int16_t unitsPerInch;
  uint16_t reserved;
};
static_assert(sizeof(QvFilterPicture) == 24, "the picture record is 24 bytes");

extern "C" {
typedef int (*QvGetFilterInfoFn)(int16_t version, char* section, void** preferences, void* types);
typedef int (*QvImportGrFn)(HDC dc, const uint8_t* file, QvFilterPicture* picture, void* preferences);
}

// The outcomes of our filters (README.md of filters/).
enum QvFilterResult : int {
  kFilterOk = 0,
  kFilterCannotOpen = 1,       // the file cannot be opened or read
  kFilterNotPicture = 2,       // not a picture of the filter's format, or one it cannot decode
  kFilterNoMemory = 3,         // no memory for the picture
  kFilterNameTooLong = 4,      // the file's name does not fit the descriptor (the caller's own)
  kFilterNoRenderer = 5,       // EPS without a preview: Ghostscript is not installed
  kFilterRendererFailed = 6,   // Ghostscript failed, ran too long or made too large a picture
  kFilterDrawing = 7,          // the metafile could not be recorded
  kFilterLibraryMissing = 8,   // the decoding library (libjpeg, libtiff) cannot be loaded
  kFilterFault = 9,            // an unexpected fault inside the filter
};
