#include "printagent/merge/jobcard.h"

#include <utility>

#include "port/file.h"
#include "printagent/merge/form_start.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/option_args.h"
#include "runtime/cmdline.h"
#include "runtime/log.h"

namespace {

constexpr int kMaxCardArgs = 40;

// While a card is parsed the form counts as not open: its stream is set aside and put
// back when the guard goes, also on an early return.
class FormStreamAside {
 public:
  FormStreamAside() : saved_(std::move(Job().formstream)) { Job().formstream = port::File{}; }
  ~FormStreamAside() { Restore(); }
  FormStreamAside(const FormStreamAside&) = delete;
  FormStreamAside& operator=(const FormStreamAside&) = delete;
  bool formWasOpen() const { return wasOpen_; }
  void Restore() {
    if (restored_) return;
    Job().formstream = std::move(saved_);
    restored_ = true;
  }

 private:
  port::File saved_;
  bool wasOpen_ = static_cast<bool>(saved_);
  bool restored_ = false;
};

// The card's arguments as an argument vector for ParseOptionArgs (argv[0] none).
int ParseCard(std::vector<std::string>& args, MergeOptions& layer) {
  std::vector<char*> argv;
  argv.push_back(nullptr);
  for (std::size_t i = 1; i < args.size(); ++i) argv.push_back(args[i].data());
  argv.push_back(nullptr);
  return ParseOptionArgs(static_cast<int>(args.size()), argv.data(), layer);
}

}  // namespace

int SplitJobCard(const char* text, std::vector<std::string>& args, int max) {
  args.clear();
  std::vector<std::string> words;
  if (text == nullptr || CmdLineTokenize(text, words) != 0) return 0;
  args.emplace_back();
  for (std::string& w : words) {
    if (static_cast<int>(args.size()) >= max) break;
    args.push_back(std::move(w));
  }
  return static_cast<int>(args.size());
}

int ProcessHatForm(const char* text, int subform) {
  JobState& j = Job();
  if (j.active.bPrintAllPages == 1 && !j.formstream) {
    const std::string name = j.mdfname.value_or("");
    if (int r = StartForm(name.c_str(), nullptr, subform); r < 0) return r;
  }
  std::vector<std::string> args;
  SplitJobCard(text, args, kMaxCardArgs);
  ResetOptions(j.form);

  const OptText before = j.mdfname;
  bool formWasOpen = false;
  {
    FormStreamAside aside;
    formWasOpen = aside.formWasOpen();
    if (int r = ParseCard(args, j.form); r != 0) return r;
  }
  if (IsUnsetText(j.mdfname)) {
    MsgReport(-17);
    j.mdfname = before;
    return -17;
  }
  if (j.active.multi == 1) --j.printedpagenum;

  // Starting a form while XML field output runs must not write, and must keep job cards on.
  const bool quietStart = formWasOpen && j.OutputLanguage == 21;
  const int savedSuppressed = j.outputSuppressed;
  const int savedHatJob = j.bEnableHatJob;
  if (quietStart) {
    j.outputSuppressed = 1;
    j.bEnableHatJob = 1;
  }
  const std::string name = *j.mdfname;
  const int r = StartForm(name.c_str(), nullptr, subform);
  if (quietStart) {
    j.outputSuppressed = savedSuppressed;
    j.bEnableHatJob = savedHatJob;
  }
  if (r < 0) return r;
  if (j.form.dollarpagenum != -1) j.printedpagenum = j.active.dollarpagenum + 1;
  return 0;
}

int ProcessJobCommand(const char* text) {
  JobState& j = Job();
  if (j.bEnableHatJob == 0) return 0;
  std::vector<std::string> args;
  SplitJobCard(text, args, kMaxCardArgs);

  FormStreamAside aside;
  const OptText kept = j.mdfname;
  // The symbol set a ^symbolset line chose is the one the data after it is in: a card
  // that names none keeps it (else the form's stored data set would read the data).
  const int inputSet = j.job.inputsymbolset, fieldSet = j.job.fieldsymbolset;
  ResetOptions(j.job);
  ResetOptions(j.form);
  const int r = ParseCard(args, j.job);
  if (j.symbolSetLine && j.job.inputsymbolset == kUnsetInt && j.job.fieldsymbolset == kUnsetInt) {
    j.job.inputsymbolset = inputSet;
    j.job.fieldsymbolset = fieldSet;
  }
  aside.Restore();
  // A card cannot change the form while one is open; a card that names none keeps the
  // form named before it (the command line's) rather than leaving the job without one.
  if (aside.formWasOpen() || IsUnsetText(j.mdfname)) j.mdfname = kept;
  return r;
}
