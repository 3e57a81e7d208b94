// Fuzz target: the page-marker walk over an enhanced metafile the layer accepts. Pages
// lie inside the records, in order, each from its begin marker.
#include <cstdint>
#include <vector>

#include "tools/emf_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  port::gdi::GdiError error;
  auto emf = port::gdi::EnhMetaFile::FromBytes(std::vector<uint8_t>(data, data + size), error);
  if (!emf) return 0;
  const std::vector<EmfPage> pages = EmfFindPages(*emf);
  std::size_t previous = 0;
  for (const EmfPage& p : pages) {
    if (p.first < previous || p.first >= p.last || p.last > emf->records().size()) __builtin_trap();
    if (EmfPageMarker(emf->records()[p.first]) != kQvemPageBegin) __builtin_trap();
    previous = p.last;
  }
  return 0;
}
