// The pages of an enhanced metafile that the print agent's Windows driver marks: GDI
// comment records (type 70) whose data begins with the identifier and a marker type.
//
//   offset  size  field (little-endian)
//   0       4     record type, 70
//   4       4     record size
//   8       4     data size, at least 8 for a marker
//   12      4     "QVEM"
//   16      4     marker type: 2 a page begins, 3 it ends
//
// Page N holds the records from the N-th begin marker up to the next begin marker (the
// last page up to the end of the file); records before the first begin marker belong to
// no page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "port/gdi/metafile.h"

inline constexpr uint32_t kQvemPageBegin = 2;
inline constexpr uint32_t kQvemPageEnd = 3;

// The marker type of a record, or 0 when it is not a page marker.
uint32_t EmfPageMarker(const port::gdi::EnhMetaFile::Record& record);

struct EmfPage {
  std::size_t first = 0;  // index of its begin marker in records()
  std::size_t last = 0;   // one past its last record
  std::size_t endMarker = static_cast<std::size_t>(-1);  // index of its end marker, if any
};

std::vector<EmfPage> EmfFindPages(const port::gdi::EnhMetaFile& emf);
