// Barcode field values come from the data and barcode descriptions from the compiled
// form: any bytes must build (and measure) every symbology without a crash, a hang, an
// unbounded allocation or a read past a table.
//
// Input: byte 0 the type number (0 to 127) in its low seven bits, its top bit set for a
// job without a form page (else a letter page at 300 dpi is current), byte 1 the check
// mode (signed), byte 2 the text mode, bytes 3 to 10 the bar and space widths (signed),
// then the value.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "printagent/drivers/testing/recording_driver.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/pdf417_files.h"
#include "printagent/render/barcode_field.h"
#include "printagent/render/barcode_symbol.h"
#include "printagent/render/image_io.h"
#include "runtime/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static RecordingDriver driver;
  static bool started = [] {
    driver.SetKeepImageRows(false);
    InstallDriverServices(&driver);
    LogInit("fuzz");
    // Symbol images of up to 2^22 pixels keep each run short.
    ImagePixelLimit() = int64_t{1} << 22;
    return true;
  }();
  (void)started;
  if (size < 11) return 0;
  driver.Clear();
  InitJobState();
  JobState& j = Job();
  j.xdpi = j.ydpi = 300;
  j.regularFonts.resize(2);
  j.regularFonts[1].charWidth = 10;
  j.regularFonts[1].height = 40;
  if ((data[0] & 0x80) == 0) {
    j.formpages.resize(1);
    j.formpages[0].pageWidth = 2550;
    j.formpages[0].pageHeight = 3300;
    j.curpage = 0;
  }

  const int type = data[0] & 0x7F;
  const int check = static_cast<int8_t>(data[1]);
  const int mode = data[2] % 16;
  std::array<int32_t, 4> bars{}, spaces{};
  for (std::size_t i = 0; i < 4; ++i) {
    bars[i] = static_cast<int8_t>(data[3 + i]);
    spaces[i] = static_cast<int8_t>(data[7 + i]);
  }
  // The PDF417 resolution word keeps a device's range.
  if (type == kBarPDF417 || type == kBarMacroPDF417) spaces[0] = 150 + (spaces[0] & 0xFF) * 2;
  const std::string value(reinterpret_cast<const char*>(data + 11), size - 11);

  std::array<int32_t, 4> b = bars, s = spaces;
  BuildBarcodeSymbol(value.c_str(), 10, 10, 100, 80, -32767, 32767, -type, b, s, check);
  b = bars, s = spaces;
  BuildBarcodeSymbol(value.c_str(), 10, 10, 100, 80, 20, 60, type, b, s, check);
  b = bars, s = spaces;
  FormField field;
  field.font = 1;
  field.alignment = 1;
  field.width = 400;
  field.depth = 200;
  SetCurrentBarcodePlacement(field);
  DrawBarcodeField(value, 20, 20, 1, 0.0, 0.0, 0, type, 60, mode, b, s, check);
  DeletePDF417TempFiles();
  FreeJobState();
  return 0;
}
