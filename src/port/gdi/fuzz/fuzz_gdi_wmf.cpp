// Fuzz target: 16-bit metafiles (form overlays) through the converter, and what it makes
// played onto a small raster page.
#include <cstddef>
#include <cstdint>

#include "port/gdi/device_context.h"
#include "port/gdi/metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace port::gdi;
  std::size_t skipped = 0;
  GdiError e;
  std::optional<EnhMetaFile> emf = ConvertWmfToEmf({data, size}, skipped, e);
  if (!emf) return 0;
  // A page 20 mm square at 72 dpi keeps every input fast.
  auto dc = CreateRasterDC(72, DevMode{.fields = kDmPaperSize, .paperSize = 0, .paperLength = 200, .paperWidth = 200}, e);
  if (!dc || dc->StartDoc({"fuzz", ""}) <= 0 || dc->StartPage() <= 0) return 0;
  PlayEnhMetaFile(*dc, *emf);
  dc->EndPage();
  dc->EndDoc();
  return 0;
}
