#include "printagent/merge/passthrough.h"

#include <string>

#include "printagent/drivers/driver_services.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/option_codes.h"
#include "printagent/merge/option_tables.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/startup.h"
#include "runtime/strutil.h"
#include "runtime/symset.h"

namespace {

constexpr std::size_t kPassThroughBlock = 512;

bool IsCommonOption(std::string_view arg) {
  if (arg.size() < 4) return false;
  for (const char* common : {"-aii", "-all", "-asn", "-adt", "-arf", "-arx"})
    if (StrEqualNoCase(arg.substr(0, 4), common)) return true;
  return false;
}

// Arguments that would make the second agent write where the first one wrote, or pass
// the job through again.
bool LeftOffCard(const char* arg) {
  if (IsCommonOption(arg)) return true;
  const char* value = nullptr;
  switch (FindSwitch(arg, &value)) {
    case kOptOutputLocation:
    case kOptTarget:
    case kOptTraceCommandFile:
    case kOptPassThrough:
      return true;
    default:
      return false;
  }
}

std::string CardArgument(std::string arg) {
  const JobState& j = Job();
  if (j.mdfname && arg == *j.mdfname) PathStripDir(arg);
  bool white = false;
  for (char& c : arg) {
    if (c == '\r' || c == '\n') c = ' ';
    if (IsSpaceChar(static_cast<unsigned char>(c))) white = true;
  }
  return white ? " \"" + arg + "\"" : " " + arg;
}

// 0 when every byte went out; a short write (a positive count) is reported as an output
// that cannot be written.
int Write(const std::string& text) {
  const int r = WriteOutput(text.data(), text.size());
  if (r > 0) {
    MsgReport(-8);
    return -8;
  }
  return r;
}

}  // namespace

int PassThroughJob() {
  JobState& j = Job();
  if (j.outputstream == kOutputClosed && OpenOutputDestination(j.outputstream) != 1) return -2;

  std::string card = "^job";
  for (int i = 1;; ++i) {
    const char* arg = StartupGetArg(i);
    if (arg == nullptr) break;
    if (!LeftOffCard(arg)) card += CardArgument(arg);
  }
  if (IsUnsetText(j.maindatafile)) card += " -aapon";
  card += '\n';
  if (int r = Write(card); r != 0) return r;

  if (!IsUnsetText(j.maindatafile)) {
    if (int r = OpenDataInput(j.maindatafile, j.skiplines, j.skipchars); r != 0) return r;
    MsgReportStr(-125, j.maindatafile->c_str());
    std::string block;
    block.reserve(kPassThroughBlock);
    for (int c; (c = DataGetChar()) != -1;) {
      block += static_cast<char>(c);
      if (block.size() == kPassThroughBlock) {
        if (int r = Write(block); r != 0) {
          CloseAllInputs();
          return r;
        }
        block.clear();
      }
    }
    CloseAllInputs();
    if (int r = Write(block); r != 0) return r;
  }
  return Write("^eof\n");
}
