// The one report for a step of the print agent whose module is not part of this build:
// message -650 names the step, and the caller fails with -99 (a failure already
// reported), so a job that needs the step ends with its reason in the response file.
// The failure is also noted as the job's (job_failure.h): a caller that cannot pass the
// result on does not turn the job into a success.
#pragma once

int ReportNotBuilt(const char* what);
