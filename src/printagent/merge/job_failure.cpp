/*
 * Holds one failure record per process, built on first use; once a negative status fills it, later
 * reports change nothing until it is reset.
 */
#include "printagent/merge/job_failure.h"

#include "runtime/log.h"

namespace {

struct JobFailure {
  int status = 0;
  std::string text;
};

JobFailure& First() {
  static JobFailure failure;
  return failure;
}

}  // namespace

void NoteJobFailure(int status) {
  JobFailure& f = First();
  // Status 0 marks an empty record, so zero and positive values are ignored.
  if (status >= 0 || f.status != 0) return;
  f.status = status;
  LogGetLastMessage(f.text);
}

int JobFailureStatus() { return First().status; }

const std::string& JobFailureText() { return First().text; }

void ResetJobFailure() { First() = JobFailure{}; }
