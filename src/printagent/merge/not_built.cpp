/*
 * Reports message -650, notes the failure and hands back -99.
 */
#include "printagent/merge/not_built.h"

#include "printagent/merge/job_failure.h"
#include "runtime/log.h"

int ReportNotBuilt(const char* what) {
  MsgReportStr(-650, what);
  NoteJobFailure(-99);
  return -99;
}
