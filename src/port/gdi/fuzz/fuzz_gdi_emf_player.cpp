// Fuzz target: enhanced metafiles through the reader's checks and the player, onto a
// small raster page.
#include <cstddef>
#include <cstdint>

#include "port/gdi/device_context.h"
#include "port/gdi/metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace port::gdi;
  GdiError e;
  std::optional<EnhMetaFile> emf = EnhMetaFile::FromBytes({data, data + size}, e);
  if (!emf) return 0;
  auto dc = CreateRasterDC(72, DevMode{.fields = kDmPaperSize, .paperSize = 0, .paperLength = 200, .paperWidth = 200}, e);
  if (!dc || dc->StartDoc({"fuzz", ""}) <= 0 || dc->StartPage() <= 0) return 0;
  PlayEnhMetaFile(*dc, *emf, {.skipComments = false});
  dc->EndPage();
  dc->EndDoc();
  return 0;
}
