// qvmerge: the print agent. The common start-up runs first; this installs the printer
// language drivers, hands the merge engine the data-stream steps the drivers carry out,
// and runs the job.
#include "printagent/drivers/device_driver.h"
#include "printagent/drivers/page_command.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/job_driver.h"
#include "runtime/startup.h"

int ProgramMain(int argc, char** argv) {
  static DeviceDriver driver;
  InstallDriverServices(&driver);
  drivers::PlugDriverSteps(FormSteps());
  return QvMergeMain(argc, argv);
}
