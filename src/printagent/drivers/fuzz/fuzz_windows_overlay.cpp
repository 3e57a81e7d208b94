// The Windows printer's form overlays come from compiled forms, which come from outside:
// any bytes as a page's overlay (header lines, then a 16-bit metafile) must be read,
// converted and played onto a raster page with messages, never a crash, a hang or an
// unbounded allocation. The first byte picks the language and whether the page is a
// subform.
#include <cstddef>
#include <cstdint>
#include <string>

#include "port/gdi/device_context.h"
#include "printagent/drivers/device_driver.h"
#include "printagent/drivers/overlay_data.h"
#include "printagent/drivers/windows_document.h"
#include "printagent/merge/jobstate.h"
#include "runtime/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static DeviceDriver driver;
  static bool started = [] {
    InstallDriverServices(&driver);
    LogInit("fuzz");
    return true;
  }();
  (void)started;
  if (size == 0) return 0;
  InitJobState();
  JobState& j = Job();
  j.OutputLanguage = (data[0] & 1) ? 20 : 6;
  j.xdpi = j.ydpi = 300;
  LoadedForm& lf = j.loadedForm;
  lf.memory = "FORMHEAD" + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  lf.inMemory = true;
  lf.fileSize = static_cast<int64_t>(lf.memory.size());
  j.formpages.assign(1, FormPage{});
  j.formpages[0].dataOffset = 8;
  j.formpages[0].dataSize = static_cast<int32_t>(size - 1);
  j.formpages[0].printWidth = 300;
  j.formpages[0].printHeight = 300;
  winprint::WindowsPrinter& w = winprint::Printer();
  w = winprint::WindowsPrinter{};
  port::gdi::GdiError error;
  port::gdi::DevMode dm;
  dm.paperWidth = dm.paperLength = 254;  // one inch
  dm.fields = port::gdi::kDmPaperWidth | port::gdi::kDmPaperLength;
  w.printer = port::gdi::CreateRasterDC(72, dm, error);
  if (w.printer) {
    w.dc = w.printer.get();
    w.open = w.dc->StartDoc({.documentName = "fuzz", .output = ""}) > 0;
    w.dpiX = w.dpiY = 72;
    w.papersFetched = w.binsFetched = true;
    winprint::UpdateScales();
    w.subform = (data[0] & 2) != 0;
    int64_t count = 0;
    drivers::SendOverlayData(0, count, true, false, -1, false);
    drivers::SendOverlayData(0, count, true, false, -1, false);  // again, from the cache
    winprint::GdiEndPage();
  }
  w = winprint::WindowsPrinter{};
  FreeJobState();
  return 0;
}
