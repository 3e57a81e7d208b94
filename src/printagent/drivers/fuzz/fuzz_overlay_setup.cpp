// Overlays come from compiled forms, which come from outside: any bytes as a page's
// overlay, in each language whose overlay the sender reads (headers, page set-up, stored
// formats, PostScript structured headers), must be measured and rescanned with messages,
// never a crash, a hang or an unbounded allocation. The first byte picks the language.
#include <cstddef>
#include <cstdint>
#include <string>

#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/overlay_data.h"
#include "printagent/drivers/testing/recording_driver.h"
#include "printagent/merge/jobstate.h"
#include "runtime/log.h"

namespace {

struct Setting {
  int lang;
  uint32_t flags;
};
constexpr Setting kSettings[] = {
    {kLangPCL, 0},       {kLangPostScript, 0}, {kLangPostScript, kFlagPSStructuredOverlay},
    {kLangPostScript, kFlag4000}, {kLangZPL, 0}, {kLangZPLStored, 0}, {kLangEPLStored, 0}, {kLangPCLXL, 0},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static RecordingDriver driver;
  static bool started = [] {
    InstallDriverServices(&driver);
    LogInit("fuzz");
    return true;
  }();
  (void)started;
  if (size == 0) return 0;
  const Setting s = kSettings[data[0] % std::size(kSettings)];
  driver.Clear();
  InitJobState();
  JobState& j = Job();
  j.OutputLanguage = s.lang;
  j.deviceFlags = s.flags;
  j.active.macrotype = (data[0] & 0x80) ? 'H' : 'T';
  LoadedForm& lf = j.loadedForm;
  lf.memory = "FORMHEAD" + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  lf.inMemory = true;
  lf.fileSize = static_cast<int64_t>(lf.memory.size());
  lf.macroBegin = FormBlob{true, ") HP-PCL XL;2;0\n"};
  j.formpages.assign(1, FormPage{});
  j.formpages[0].dataOffset = 8;
  j.formpages[0].dataSize = static_cast<int32_t>(size - 1);
  int64_t count = 0;
  drivers::SendOverlayData(0, count, false, false, 7, true);
  drivers::RescanOverlayPageSetup(0, 7);
  // The extraction on chunks cut anywhere.
  for (std::size_t cut = 1; cut < size; cut += 1 + cut / 2) {
    std::string chunk(reinterpret_cast<const char*>(data + 1), cut - 1);
    drivers::ExtractPageSetup(chunk, 0, 7);
  }
  drivers::FreePageSetupStrings();
  FreeJobState();
  return 0;
}
