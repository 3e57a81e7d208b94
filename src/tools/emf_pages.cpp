// The page-marker walk of marked enhanced metafiles (emf_pages.h).
#include "tools/emf_pages.h"

#include <cstring>

namespace {
// Finds the pages of a metafile in one forward pass: EmfFindPages asks EmfPageMarker about each
// record and opens, closes or end-marks a page by the answer. Le32 builds numbers byte by byte, so
// alignment and host byte order do not matter.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace

uint32_t EmfPageMarker(const port::gdi::EnhMetaFile::Record& record) {
  if (record.type != port::gdi::kEmrGdiComment || record.data.size() < 20) return 0;
  const uint32_t dataSize = Le32(record.data.data() + 8);
  // The data starts at byte 12, so a 20-byte record can declare at most 8; the size test above
  // keeps the subtraction from wrapping.
  if (dataSize < 8 || dataSize > record.data.size() - 12 || std::memcmp(record.data.data() + 12, "QVEM", 4) != 0)
    return 0;
  return Le32(record.data.data() + 16);
}

std::vector<EmfPage> EmfFindPages(const port::gdi::EnhMetaFile& emf) {
  std::vector<EmfPage> pages;
  const auto& records = emf.records();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const uint32_t marker = EmfPageMarker(records[i]);
    if (marker == kQvemPageBegin) {
      if (!pages.empty()) pages.back().last = i;
      // The record count stands as the end until another begin marker replaces it: markers at 3
      // and 9 of 12 records give 3 to 9 and 9 to 12.
      pages.push_back({i, records.size()});
    } else if (marker == kQvemPageEnd && !pages.empty() && pages.back().endMarker == static_cast<std::size_t>(-1)) {
      pages.back().endMarker = i;
    }
  }
  return pages;
}
