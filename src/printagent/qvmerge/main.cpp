// qvmerge: the print agent. The common start-up runs first; this installs the output
// driver and runs the job.
#include "printagent/drivers/testing/recording_driver.h"
#include "printagent/merge/job_driver.h"
#include "runtime/startup.h"

int ProgramMain(int argc, char** argv) {
  // No printer language driver is built yet: the recording driver takes the output.
  static RecordingDriver driver;
  InstallDriverServices(&driver);
  return QvMergeMain(argc, argv);
}
