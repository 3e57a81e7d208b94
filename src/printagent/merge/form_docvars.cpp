/*
 * Opens the job's form ahead of the data stream: required, optional or not at all, depending on
 * two job settings.
 */
#include "printagent/merge/form_docvars.h"

#include "printagent/merge/form_loader.h"
#include "printagent/merge/jobstate.h"
#include "runtime/log.h"

int EnsureFormFileOpen(bool& opened) {
  JobState& j = Job();
  opened = false;
  if (j.active.bPrintAllPages > 0) {
    if (IsUnsetText(j.mdfname)) {
      MsgReport(-9);
      return -9;
    }
    if (int r = LoadMdfForDocVars(j.mdfname->c_str()); r != 0) {
      std::string path = ResolveFormPath(j.mdfname->c_str());
      // When the path does not resolve, the message falls back to the name as given.
      if (r == -5 || r == -6 || r == -7) MsgReportStr(r, (path.empty() ? *j.mdfname : path).c_str());
      CloseFormForDocVars();
      return r;
    }
    opened = true;
    return 0;
  }
  if (j.bExecPreambleAtStart && !IsUnsetText(j.mdfname)) {
    opened = LoadMdfForDocVars(j.mdfname->c_str()) == 0;
    // A load that fails on the header leaves the stream open, so it is closed here.
    if (!opened) CloseFormForDocVars();
  }
  return 0;
}
