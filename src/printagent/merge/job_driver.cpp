#include "printagent/merge/job_driver.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "port/file.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/output_channel.h"
#include "printagent/merge/engine_utils.h"
#include "printagent/merge/form_start.h"
#include "printagent/merge/input_symset.h"
#include "printagent/merge/int_template.h"
#include "printagent/merge/job_failure.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/memory.h"
#include "printagent/merge/merge_loop.h"
#include "printagent/merge/option_args.h"
#include "printagent/merge/page_flow.h"
#include "printagent/merge/passthrough.h"
#include "printagent/merge/pdf417_files.h"
#include "printagent/merge/variables.h"
#include "runtime/log.h"
#include "runtime/log_rotate.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"
#include "runtime/program_banners.h"
#include "runtime/response.h"
#include "runtime/symset.h"

namespace {

constexpr int kPageNotBegun = 6;
// Messages of this level and above are warnings or worse (10 warning, 20 error, 30 severe).
constexpr int kWarningLevel = 10;

// The symbol-set module's message level for the agent's verbosity.
int SymSetLevel(int verbose) {
  if (verbose < 0) return 3;
  if (verbose <= 20) return 2;
  if (verbose <= 30) return 1;
  return 0;
}

void ChooseOutput(int& status) {
  JobState& j = Job();
  if (j.passthrough)
    status = PassThroughJob();
  else if (!IsUnsetText(j.maindatafile) || !IsUnsetText(j.mainpreamblefile) || j.active.datamode == 4)
    status = MergeData(j.mainpreamblefile, j.maindatafile);
  else if (j.active.quiet == 1)
    status = PrintFirstFormPage();
  else
    status = PrintFormWithoutData();
}

void ReportPageCount() {
  const int pages = Job().numpagesprinted;
  if (pages == 0)
    MsgReport(-210);
  else if (pages == 1)
    MsgReport(-209);
  else
    MsgReportInt(-208, pages);
}

void DeleteLocalCopies(LocalCopies& copies) {
  if (copies.keep) return;
  for (const std::string& f : copies.files) port::RemoveFile(f);
}

// The steps of RunJob up to the end of the job; the first failure gives the status.
int RunJobSteps(int argc, char** argv) {
  JobState& j = Job();
  if (int r = ReadIniOptions(j.command); r != 0) return r;
  if (int r = ParseOptionArgs(argc, argv, j.command); r != 0) return r;
  j.argv = argv;
  j.argc = argc;
  ShowBanner();
  if (int r = BuildEffectiveOptions(); r != 0) return r;
  if (j.active.datamode == 3) j.UTF8TextConvert = 0;
  const std::string keyFile = j.active.SSTranslationINIFilename.value_or("");
  SymSetInit(keyFile.c_str(), MergeSymSetMessage, SymSetLevel(j.active.verbose), 1, 0);
  NewSymbolSetEpoch();
  SetInputSymbolSet(j.active.inputsymbolset);

  int status = 0;
  ChooseOutput(status);
  if (status != 0) return status;
  if (!j.passthrough && j.active.keepmacroflag == 1 &&
      (!j.formheader.keptmacrocall.empty() || j.OutputLanguage == 4))
    if (int r = WriteKeptMacroCall(); r != 0) return r;
  if (!j.passthrough) ReportPageCount();
  return 0;
}

}  // namespace

void ShowBanner() {
  if (Job().nobanner) return;
  PrintProgramBanner(kMergeBanner.title, kMergeBanner.left, kMergeBanner.right);
}

int PrintFormWithoutData() {
  int r = EnsureFormStarted(nullptr, 1);
  if (r == kPageNotBegun) return 0;
  if (r != 0) return r;
  JobState& j = Job();
  j.repeatpage = -1;
  for (std::size_t page = 1; page < j.formpages.size(); ++page) {
    r = NextFormPage();
    if (r == kPageNotBegun) break;
    if (r != 0) return r;
  }
  return 0;
}

int PrintFirstFormPage() {
  const int r = EnsureFormStarted(nullptr, 1);
  return r == kPageNotBegun ? 0 : r;
}

int WriteKeptMacroCall() {
  JobState& j = Job();
  if (!IsUnsetText(j.endjobcommand))
    if (int r = WriteOutputString(j.endjobcommand->c_str()); r < 0) return r;
  const int macro = j.active.macronum;
  const bool quiet = j.active.quiet == 1;
  std::string text;
  switch (j.OutputLanguage) {
    case 2:
      if (!quiet) text = "\f";
      break;
    case 4:
      if (!quiet) text = "\f";
      text += std::string("\x1b[l\x03\x00\x05", 6);
      text += static_cast<char>((macro >> 8) & 0xFF);
      text += static_cast<char>(macro & 0xFF);
      break;
    case 16: {
      const int args[] = {1, macro};
      text = FormatIntTemplate(j.formheader.keptmacrocall, args);
      break;
    }
    default: {
      const int args[] = {macro};
      text = FormatIntTemplate(j.formheader.keptmacrocall, args);
      break;
    }
  }
  const int r = WriteOutput(text.data(), text.size());
  return r < 0 ? r : 0;
}

void MergeSymSetMessage(int code, int /*level*/, const char* text1, const char* text2) {
  switch (code) {
    case 10:
      MsgReportStr(-397, text1);
      break;
    case 11:
      MsgReport(-4);
      break;
    case 50:
      MsgReportStr2(-398, text1, text2);
      break;
    default:
      MsgReportStr(-700, text1);
      break;
  }
}

namespace {

// The answer of a job that went well: its pages and output file, and the warning it
// printed with, if any.
struct SuccessAnswer {
  std::vector<std::string> names, values;
  std::string warning;
};

SuccessAnswer SuccessAnswerOf(const JobState& j) {
  SuccessAnswer a;
  a.names = {"NumberPages"};
  a.values = {std::to_string(j.numpagesprinted)};
  if (!IsUnsetText(j.OutputFileName)) {
    a.names.emplace_back("OutputFileName");
    a.values.push_back(*j.OutputFileName);
  }
  // A job that printed with a warning (a field dropped, a setting refused) says so: the
  // kept warning is the response's message, so that no dropped output goes unnoticed.
  if (LogGetLastMessage(a.warning) == 0 || LogGetState().keptLevel < kWarningLevel) a.warning.clear();
  return a;
}

}  // namespace

void AnswerBeforeLastLink(const std::string& target, unsigned long long device, unsigned long long inode) {
  if (JobFailureStatus() != 0) return;
  const SuccessAnswer a = SuccessAnswerOf(Job());
  RspWriteBeforeLink(a.warning.c_str(), a.names, a.values, target, device, inode);
}

int RunJob(int argc, char** argv) {
  drivers::ForgetCommittedOutputFiles();
  if (int r = InitJobState(); r != 0) return r;
  JobState& j = Job();
  int stepStatus = RunJobSteps(argc, argv);
  // The usage lines end the job quietly, without a page count.
  if (stepStatus == -213) stepStatus = 0;
  // The first failure is the job's, also one whose caller went on past it.
  NoteJobFailure(stepStatus);

  if (const int ended = EndDocument(); ended < 0) NoteJobFailure(ended);
  // A failed job's output is dropped at the close: no half file under its name.
  if (JobFailureStatus() != 0) drivers::AbandonOutputDestination();
  int closeStatus = 0;
  // The output files linked from here on are the job's last.
  if (JobFailureStatus() == 0) drivers::SetBeforeLastLink(AnswerBeforeLastLink);
  if (stepStatus != -8) closeStatus = CloseOutputDestination();
  // Nor is a PDF made of a failed job or of a preparation file that did not close: the
  // PDF pass runs only over a job that has gone well so far.
  if (closeStatus != 0) {
    NoteJobFailure(closeStatus);
    drivers::AbandonOutputDestination();
  }
  if (FinishPDFOutput() != 0) NoteJobFailure(-99);
  drivers::SetBeforeLastLink(nullptr);
  DeletePDF417TempFiles();
  RemoveTempFiles();
  ClearAllVarScopes();
  DeleteLocalCopies(j.fetchedFiles);
  DeleteLocalCopies(j.convertedForms);
  CloseTraceFile();
  const int jobStatus = FreeJobState();
  // The first failure is the job's status, also one a step of the job's end noted.
  if (const int status = JobFailureStatus(); status != 0) return status;
  if (jobStatus != 0) return jobStatus;
  return closeStatus;
}

int QvMergeMain(int argc, char** argv) {
  InstallOutOfMemoryHandler();
  LogInit("QvMerge");
  int status;
  try {
    status = RunJob(argc, argv);
  } catch (const std::bad_alloc&) {
    OutOfMemoryExit();
  }

  const JobState& j = Job();
  if (status != 0) {
    // The message of the job's first failure, not whatever the end of the job reported
    // after it.
    std::string text;
    if (JobFailureStatus() != 0) text = JobFailureText();
    else LogGetLastMessage(text);
    // Every failure says why: without a kept message, the status's own text stands in.
    if (text.empty()) text = MsgSubstitute(MsgGetText(status)).value_or(MsgGetText(status));
    RspWriteStatus(status, text.c_str());
  } else {
    const SuccessAnswer a = SuccessAnswerOf(j);
    const std::vector<std::string>& names = a.names;
    const std::vector<std::string>& values = a.values;
    const std::string& warning = a.warning;
    // A job whose response file is missing has not gone well to its reader, nor to its
    // exit code; nor is it a printed job, so the files it made go (a job handed to a
    // queue or a port is out of reach by now). One that printed nothing (a usage request)
    // need not reach the disk.
    RspSetDurable(j.numpagesprinted > 0 || !IsUnsetText(j.OutputFileName));
    if (!RspWrite(0, warning.c_str(), names, values) && !RspGetFileName().empty()) {
      status = -623;
      for (const std::string& made : drivers::CommittedOutputFiles())
        if (port::RemoveFile(made)) LogPrint(0, "Output file " + made + " removed: the job's response file was not written");
    }
  }
  Job().OutputFileName.reset();
  LogRotateOwn();
  LogClose();
  ProfileFreeCache();
  NVListFree(nullptr);
  return status;
}
