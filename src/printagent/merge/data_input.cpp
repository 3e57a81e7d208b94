#include "printagent/merge/data_input.h"

#include <cstdio>
#include <string>
#include <vector>

#include "port/file.h"
#include "printagent/merge/input_symset.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/url_refs.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"

namespace {

constexpr const char* kStdinName = "-STDIN-";
constexpr int kCtrlZ = 26;

struct InputFile {
  port::File stream;  // none for standard input
  bool isStdin = false;
  bool opened = false;
  std::string buffer;
  std::size_t fill = 0;
  std::size_t position = 0;
  std::string name;
  int savedSymbolSet = -1;  // input set to restore when closed; -1 none
};

std::vector<InputFile> g_inputs;

std::FILE* StreamOf(InputFile& in) { return in.isStdin ? stdin : in.stream.get(); }

}  // namespace

int PushInput(const char* name, int symbolSet) {
  std::string n = name != nullptr ? name : "";
  for (const InputFile& in : g_inputs)
    if (in.name == n) {
      MsgReportStr2(-14, n.c_str(), g_inputs.back().name.c_str());
      return -14;
    }
  if (static_cast<int>(g_inputs.size()) >= kMaxInputs) {
    MsgReportStrInt(-13, n.c_str(), kMaxInputs - 1);
    return -13;
  }
  InputFile in;
  in.name = std::move(n);
  if (symbolSet != -1) {
    in.savedSymbolSet = Job().active.inputsymbolset;
    g_inputs.push_back(std::move(in));
    SetInputSymbolSet(symbolSet);
  } else {
    g_inputs.push_back(std::move(in));
  }
  return 0;
}

void PopInput() {
  if (g_inputs.empty()) return;
  const int saved = g_inputs.back().savedSymbolSet;
  g_inputs.pop_back();  // closes the stream; standard input stays open
  if (saved != -1) Job().inputsymset = saved;
}

int CloseAllInputs() {
  while (!g_inputs.empty()) PopInput();
  Job().recordbuf = std::string{};
  return 1;
}

int DataGetCharTop() {
  if (g_inputs.empty()) return -1;
  InputFile& in = g_inputs.back();
  if (in.position >= in.fill) {
    if (!in.opened) return -1;
    in.fill = std::fread(in.buffer.data(), 1, in.buffer.size(), StreamOf(in));
    in.position = 0;
    if (in.fill == 0) return -1;
  }
  const int c = static_cast<unsigned char>(in.buffer[in.position++]);
  if (c == kCtrlZ) {
    // Ctrl-Z ends this input: nothing after it is delivered.
    in.position = in.fill = 0;
    in.opened = false;
    return -1;
  }
  return c;
}

int DataGetChar() {
  while (!g_inputs.empty()) {
    int c = DataGetCharTop();
    if (c != -1) return c;
    PopInput();
  }
  return -1;
}

int OpenDataInput(const OptText& name, int skipLines, int skipChars) {
  if (IsUnsetText(name)) return -99;
  JobState& j = Job();
  std::string resolved = *name;
  if (resolved != kStdinName) {
    if (!IsUnsetText(j.active.zDataFilePath)) {
      OptText r = ResolveFileOrURL(name->c_str(), j.active.zDataFilePath->c_str());
      if (!r) return -10;
      resolved = *r;
    } else if (PathFindLastSeparator(resolved) == std::string::npos && !IsUnsetText(j.maindatafile)) {
      std::string dir = PathGetDirectory(*j.maindatafile);
      if (!dir.empty()) PathPrependDir(resolved, dir);
    }
  }
  if (j.maindatafile && *name == *j.maindatafile) j.maindatapath = resolved;
  if (int r = PushInput(resolved.c_str(), -1); r != 0) return r;

  InputFile& in = g_inputs.back();
  if (resolved == kStdinName) {
    in.isStdin = true;
  } else {
    in.stream = port::File::Open(resolved, "r");
    if (!in.stream) {
      PopInput();
      MsgReportStr(-10, resolved.c_str());
      return -10;
    }
  }
  in.opened = true;
  const int buflen = j.active.buflen;
  in.buffer.assign(buflen < 1 ? 1026 : static_cast<std::size_t>(buflen), '\0');

  for (int lines = 0; lines < skipLines;) {
    int c = DataGetCharTop();
    if (c == -1) {
      PopInput();
      MsgReportStr(-192, resolved.c_str());
      return -192;
    }
    if (c == '\n') ++lines;
  }
  for (int chars = 0; chars < skipChars; ++chars) {
    if (DataGetCharTop() == -1) {
      PopInput();
      MsgReportStr(-192, resolved.c_str());
      return -192;
    }
  }
  return 0;
}

// The record reader keeps no state in this build.
void ResetRecordReader() {}

int OpenInputCount() { return static_cast<int>(g_inputs.size()); }
