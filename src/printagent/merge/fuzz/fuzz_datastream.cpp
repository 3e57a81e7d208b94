// Data streams come from outside: any bytes, read as a field-nominated stream in each
// data mode, must end without a crash, a hang or an unbounded allocation. The form is a
// stand-in (no compiled form file), so the whole record loop, the commands and the
// substitution run on every input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "printagent/drivers/testing/recording_driver.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/groups_events.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/merge_loop.h"
#include "printagent/merge/option_args.h"
#include "runtime/log.h"

namespace {

FormStepTable FuzzSteps() {
  FormStepTable t = DefaultFormSteps();
  t.StartForm = [](const char*, const char*, int) {
    Job().formstream = port::File::Open("/dev/null", "r");
    Job().formpages.assign(2, FormPage{});
    Job().dataFieldCount = 1;
    return 0;
  };
  t.EnsureFormStarted = [](const char*, int) { return Job().formstream ? 0 : FormSteps().StartForm("f", nullptr, 0); };
  t.NextFormPage = [] {
    Job().curpage = 0;
    return 0;
  };
  t.SelectField = [](const char*) { return 0; };
  t.OverflowToNextPage = [] { return 0; };
  t.FieldSeqCommand = [](int, const char*) { return 0; };
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static RecordingDriver driver;
  static bool started = [] {
    InstallDriverServices(&driver);
    LogInit("fuzz");
    FormSteps() = FuzzSteps();
    return true;
  }();
  (void)started;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (int mode : {0, 1, 3}) {
    driver.Clear();
    InitJobState();
    SetFirstParseFlag(false);
    Job().active = Job().def;
    Job().active.datamode = mode;
    Job().active.carriagecontrol = mode == 3 ? 1 : 0;
    Job().active.ITCReformat = 1;
    Job().active.overlaylpp = 5;
    Job().mdfname = "f";
    ResetMergeLoop();
    ResetRecordReader();
    ResetGroupsAndEvents();
    if (PushTextInput("fuzz", text, -1) == 0) ReadJobWithParts();
    CloseAllInputs();
    FreeJobState();
  }
  return 0;
}
