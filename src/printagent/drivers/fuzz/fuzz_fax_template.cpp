// Fax templates come from the compiled form and their loop count from the data: any
// template with any count must expand with messages, never a crash or a hang. The first
// line of the input is FAX:NumCommands, the rest the header template.
#include <cstddef>
#include <cstdint>
#include <string>

#include "printagent/drivers/fax_commands.h"
#include "printagent/drivers/testing/recording_driver.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/variables.h"
#include "runtime/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static RecordingDriver driver;
  static bool started = [] {
    InstallDriverServices(&driver);
    LogInit("fuzz");
    return true;
  }();
  (void)started;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t lf = text.find('\n');
  driver.Clear();
  InitJobState();
  drivers::ResetFaxState();
  SetVar(kScopeFax, "NumCommands", text.substr(0, lf == std::string::npos ? 0 : lf).c_str());
  SetVar(kScopeFax, "To_1", "555");
  Job().loadedForm.printerOptions[0] = FormBlob{true, lf == std::string::npos ? text : text.substr(lf + 1)};
  Job().loadedForm.printerOptions[1] = Job().loadedForm.printerOptions[0];
  drivers::WriteFaxHeader();
  drivers::WriteFaxTrailer();
  drivers::AddFaxCommand(text.c_str());
  FreeJobState();
  return 0;
}
