// MergeData, the job loop and the replay of multi-part forms.
#include "printagent/merge/merge_loop.h"

#include <cstdio>

#include "port/file.h"
#include "printagent/drivers/output_channel.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/job_driver.h"
#include "printagent/merge/job_failure.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/merge_state.h"
#include "runtime/log.h"
#include "runtime/strutil.h"

namespace {

void ClearSaved(MergeLoopState& s) {
  s.savedActive = MergeOptions{};
  s.savedForm = MergeOptions{};
  s.savedJob = MergeOptions{};
  s.savedName.reset();
}

// The data modes of the replay: positional sequences (2) are read as plain records.
void SetReplayDataModes(MergeLoopState& s, int active, int job) {
  JobState& j = Job();
  j.active.datamode = active;
  s.savedActive.datamode = active;
  j.job.datamode = job;
  s.savedJob.datamode = job;
}

}  // namespace

MergeLoopState g_mergeLoopState;

void ResetMergeLoop() { LoopState() = MergeLoopState{}; }

int SaveJobOptions() {
  JobState& j = Job();
  MergeLoopState& s = LoopState();
  CopyOptions(s.savedActive, j.active);
  CopyOptions(s.savedForm, j.form);
  CopyOptions(s.savedJob, j.job);
  s.savedName = j.mdfname;
  return 0;
}

int ReadJobRecords() { return Job().active.datamode == 3 ? ReadLineModeJob() : ReadFieldNominatedJob(); }

int ReadJobWithParts() {
  JobState& j = Job();
  MergeLoopState& s = LoopState();
  FormStepTable& steps = FormSteps();
  int r = ReadJobRecords();
  if (r < 1 || r > 6 || r == 5) return r;
  bool ended = r == 1 || r == 6;
  const bool held = r == 4;
  auto finish = [&]() { return ended ? 1 : (r == 3 || held) ? 3 : 2; };
  if (!(j.active.multi > 0 && j.copyspool)) return finish();

  const int activeMode = j.active.datamode;
  const int jobMode = j.job.datamode;
  SetReplayDataModes(s, activeMode == 2 ? 0 : activeMode, jobMode == 2 ? 0 : jobMode);
  s.replaying = true;
  const int pages = steps.FormPageCount();
  for (int p = 1; p < pages; ++p) {
    j.formpart = p;
    if (s.savedName && j.mdfname && StrEqualNoCase(*j.mdfname, *s.savedName) &&
        SameJobOptions(s.savedActive, j.active)) {
      j.repeatpage = -1;
      if (int n = steps.NextFormPage(); n < 0) return n;
    } else {
      CopyOptions(j.form, s.savedForm);
      j.mdfname = s.savedName;
      const std::string name = j.mdfname.value_or("");
      if (int n = steps.StartForm(name.c_str(), nullptr, 0); n < 0) return n;
    }
    j.printedpagenum = j.active.multi == 2 ? j.active.dollarpagenum + 1 : j.printedpagenum - 1;
    j.repeatpage = p;
    std::rewind(j.copyspool.get());
    r = ReadJobRecords();
    if (r != 1 && r != 3 && r != 4 && r != 6) return r;
  }
  s.replaying = false;
  j.copyspool = port::File{};
  if (!IsUnsetText(j.copySpoolName)) port::RemoveFile(*j.copySpoolName);
  j.copySpoolName.reset();
  if (!ended) {
    j.repeatpage = -1;
    j.formpart = 0;
    if (!held)
      if (int n = steps.NextFormPage(); n < 0) return n;
  }
  SetReplayDataModes(s, activeMode, jobMode);
  return finish();
}

int RunOneJob() {
  MergeLoopState& s = LoopState();
  int result = 0;
  bool again = s.lastResult != 5;
  if (!again) {
    result = ReadJobWithParts();
    again = result == 3;
  }
  if (again) {
    if (s.lastResult != 5) ClearSaved(s);
    do {
      if (result != 5)
        if (int r = SaveJobOptions(); r != 0) return r;
      result = ReadJobWithParts();
    } while (result == 3);
  }
  if (result == 5) {
    s.lastResult = 5;
    return 5;
  }
  s.savedActive = MergeOptions{};
  s.savedName.reset();
  s.lastResult = result;
  return result;
}

int MergeData(const OptText& preamble, const OptText& data) {
  JobState& j = Job();
  FormStepTable& steps = FormSteps();
  if (int r = OpenDataInput(data, j.skiplines, j.skipchars); r != 0) return r;
  MsgReportStr(-125, j.maindatapath.value_or("").c_str());
  if (!IsUnsetText(preamble))
    if (int r = OpenDataInput(preamble, 0, 0); r != 0) {
      CloseAllInputs();
      return r;
    }
  bool opened = false;
  if (int r = steps.EnsureFormFileOpen(opened); r != 0) {
    CloseAllInputs();
    return r;
  }
  if (j.bExecPreambleAtStart && opened)
    if (int r = steps.RunFormPreamble(); r != 0) {
      CloseAllInputs();
      return r;
    }
  steps.CloseFormForDocVars();

  for (;;) {
    j.active.multi = 0;
    j.curpage = 0;
    j.formpart = 0;
    int result = RunOneJob();
    // A step whose failure its caller went past ends the data stream here all the same;
    // the first failure stays the job's whatever the end of the document reports.
    NoteJobFailure(result < 0 ? result : 0);
    if (result >= 0 && JobFailureStatus() != 0) result = JobFailureStatus();
    // After a failure nothing more is started.
    if (result >= 0 && j.active.bPrintAllPages == 1 && !steps.FormIsOpen()) {
      const std::string name = j.mdfname.value_or("");
      if (int r = steps.StartForm(name.c_str(), nullptr, 0); r < 0) {
        CloseAllInputs();
        return r;
      }
    }
    // A document that cannot be ended (a GLOBAL field of its last page, its epilogue)
    // fails the job like any other step.
    if (const int ended = EndDocument(); ended < 0 && result >= 0) {
      NoteJobFailure(ended);
      result = ended;
    }
    if (result < 0) drivers::AbandonOutputDestination();
    // The last document's output file is the job's last (a PDF's is linked later, at the
    // job's end): the job answers before its link, as at the job's end.
    const bool last = result != 2 && result >= 0 && JobFailureStatus() == 0;
    if (last) drivers::SetBeforeLastLink(AnswerBeforeLastLink);
    const int closed = result != -8 ? CloseOutputDestination() : 0;
    if (last) drivers::SetBeforeLastLink(nullptr);
    if (closed == -8) {
      CloseAllInputs();
      return -8;
    }
    if (result == 2) continue;
    CloseAllInputs();
    return result == 1 ? 0 : result;
  }
}
