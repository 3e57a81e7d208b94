// The merge loop: reads the data stream job by job and record by record.
//
// Job results (positive values of the reading steps):
//   1  the data ended            2  start the next job        3  a part of a multi-part
//   4  a ^form was held back     5  remembered by RunOneJob   6  counts as the end of data
// Negative values are error statuses and end the merge.
//
// In multi-part mode (active multi set) the records of the first form page are written
// to the job's copy spool; after the first page the job is read again from the spool for
// each further page of the form, and the spool is deleted at the end. Data lines are
// given to the current field, or appended to the variable a ^define or ^global started.
#pragma once

#include <string>

#include "printagent/merge/options.h"

// Merges the preamble and the data (either may be none) into the form. 0 or a status.
int MergeData(const OptText& preamble, const OptText& data);
int RunOneJob();
int ReadJobWithParts();
// Line mode when the active data mode is 3, else field-nominated records.
int ReadJobRecords();
int ReadFieldNominatedJob();
int ReadLineModeJob();
// Copies of the active, form and job layers and of the form name for the replay. 0.
int SaveJobOptions();
// 0 (a record is in record), 1 (end of data) or a status.
int ReadNextRecord(std::string& record, char terminator, bool& lineFeed);
// Keeps a copy of the record to be read again, then outputs the pending field.
int PushBackRecord(const std::string& record, bool lineFeed);
// -1 when the record is data, 0 when a command was handled, a job result above 0, or an
// error status.
int ProcessCommandLine(std::string& record, int& firstRecord);
// Forgets the loop's state between jobs of a process (tests and job end).
void ResetMergeLoop();
