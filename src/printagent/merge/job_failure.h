// The first failure of a job. A job ends at its first failure, but the steps that end it
// afterwards (document end, output close, temporary files) still run and may report
// more; none of that replaces the first failure, whose status and message are what the
// response file says. A step whose failure its caller cannot pass on (a report from a
// void routine) notes it here, so the job fails even though the caller went on.
#pragma once

#include <string>

// Records status (negative) and the message kept for the response file at this moment,
// unless a failure is recorded already.
void NoteJobFailure(int status);
// The recorded status, or 0 when the job has not failed.
int JobFailureStatus();
// The kept message at the first failure ("" when there was none).
const std::string& JobFailureText();
// Forgets the failure: at the start of every job.
void ResetJobFailure();
