// Job cards come from the data: any text must parse into the job layer without a crash,
// a hang or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "printagent/drivers/testing/recording_driver.h"
#include "printagent/merge/jobcard.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/option_args.h"
#include "runtime/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static RecordingDriver driver;
  static bool started = [] {
    InstallDriverServices(&driver);
    LogInit("fuzz");
    return true;
  }();
  (void)started;
  driver.Clear();
  InitJobState();
  SetFirstParseFlag(false);
  std::string text(reinterpret_cast<const char*>(data), size);
  ProcessJobCommand(text.c_str());
  ProcessHatForm(text.c_str(), 0);
  FreeJobState();
  return 0;
}
