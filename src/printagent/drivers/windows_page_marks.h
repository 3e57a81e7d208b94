// The page marks of a recorded Windows printer document: comment records in the
// enhanced metafile that tell the EMF print utility where a page begins and ends and how
// the printer is to be set up for it. All numbers little-endian.
//
// Document record, 48 bytes, once after the metafile header:
//   OFFSET SIZE DESCRIPTION
//   0      4    tag "QVEM"
//   4      4    kind 101
//   8      40   ten int32 device capabilities of the reference printer: HORZRES, VERTRES,
//               LOGPIXELSX, LOGPIXELSY, HORZSIZE, VERTSIZE, PHYSICALWIDTH,
//               PHYSICALHEIGHT, PHYSICALOFFSETX, PHYSICALOFFSETY
//
// Page begin record, 36 bytes, before each page's drawing:
//   0      4    tag "QVEM"
//   4      4    kind 2
//   8      2    orientation: 1 portrait, 2 landscape
//   10     2    duplex: 1 simplex, 2 long edge (job setting 1), 3 short edge (setting 2)
//   12     2    paper size code of the printer, 0 when none fits
//   14     2    input tray: the number of the job's tray setting, 0 without one
//   16     2    0
//   18     2    padding
//   20     4    left margin    (int32, tenths of a millimetre)
//   24     4    top margin
//   28     4    paper width
//   32     4    paper height
//
// Page end record, 8 bytes, after each page's drawing: tag "QVEM", kind 3.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace winprint {

inline constexpr int32_t kMarkDocument = 101;
inline constexpr int32_t kMarkPageBegin = 2;
inline constexpr int32_t kMarkPageEnd = 3;
inline constexpr std::size_t kDocumentMarkSize = 48;
inline constexpr std::size_t kPageBeginMarkSize = 36;
inline constexpr std::size_t kPageEndMarkSize = 8;

using DeviceCapsMark = std::array<int32_t, 10>;

struct PageBeginMark {
  int16_t orientation = 1;
  int16_t duplex = 1;
  int16_t paper = 0;
  int16_t tray = 0;
  int32_t left = 0;  // tenths of a millimetre
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

std::string EncodeDocumentMark(const DeviceCapsMark& caps);
std::string EncodePageBeginMark(const PageBeginMark& page);
std::string EncodePageEndMark();

// The kind of a comment's data when it is one of these marks (size and tag checked), else 0.
int32_t PageMarkKind(std::string_view data);
// The fields of a page begin record; false when data is not one.
bool DecodePageBeginMark(std::string_view data, PageBeginMark& page);

// A length in dots at resolution dpi in tenths of a millimetre, rounded.
int32_t DotsToTenthMm(int32_t dots, int dpi);
// The duplex field for the job's duplex setting text (empty or unset: simplex).
int16_t DuplexMarkFor(std::string_view setting);

}  // namespace winprint
