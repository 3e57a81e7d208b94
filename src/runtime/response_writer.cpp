// Writing the response file: once per process, whole or not at all (a temporary file beside
// it is renamed into place), so a reader never sees half a status. Only a success is
// synced to the disk: a reader takes a missing response file for a failure, so a failure's
// file lost with the machine says what it said, while a lost success would fail a job
// that printed. A run that prints no job (-?, a refused option) costs no sync.
//
// Nor does the answer to a job server that keeps the outcome itself (RspSetOutcomeKept):
// the server reads "vorlane.rsp" at once and removes it, so its sync would only cover the
// moment between this program's end and that read. A crash of the machine in that moment
// counts the job as cut short (its data file goes to the error directory with a report,
// never run again, never lost), as a crash a moment later already does when the server's
// unsynced record of the answer is lost; and the server keeps a file it is done with named
// in its record until its disposal has reached the disk, so no job is run twice either. The
// output a job printed is synced before its answer is written, as before.
//
// Such a server may name an answer file (runtime/task_answer.cpp), rewritten in place:
// the answer goes there, without a new file, and "vorlane.rsp" is written only when it
// cannot be opened.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "port/atomic_file.h"
#include "port/file.h"
#include "port/paths.h"
#include "port/slot_file.h"
#include "runtime/log.h"
#include "runtime/response.h"
#include "runtime/strutil.h"
#include "runtime/task.h"

namespace {
std::optional<std::string> g_name;
bool g_basic = false;
bool g_durable = true;
bool g_outcomeKept = false;
std::string g_answerFile;  // where the answer to a runner that keeps the outcome goes

// Into the runner's answer file: only one that holds a valid slot already, as the runner
// leaves it (a name that reached this program otherwise is no answer file, and nothing is
// written there).
bool WriteAnswerFile(const std::string& text) {
  if (g_answerFile.empty()) return false;
  port::SlotFile answer;
  return answer.Open(g_answerFile, false) && answer.HoldsSlot() && answer.Write(text, false);
}

std::string FieldText(int status, const char* message, const std::vector<std::string>& names,
                      const std::vector<std::string>& values) {
  std::string text = "^field status\n" + std::to_string(status) + "\n^field message\n" +
                     (message ? message : "") + "\n";
  for (std::size_t i = 0; i < names.size(); ++i)
    text += "^field " + names[i] + "\n" + (i < values.size() ? values[i] : std::string()) + "\n";
  return text;
}

bool WriteText(const std::string& text, bool durable) {
  if (!g_name || g_name->empty()) return false;
  // A reader takes a missing response file for a failure; the log says why it is missing,
  // naming the file wherever the program runs.
  auto failed = [&](int error) {
    std::error_code ec;
    const std::filesystem::path where = std::filesystem::absolute(port::MapPath(*g_name), ec);
    MsgReportStr2(-623, ec ? g_name->c_str() : where.c_str(), std::strerror(error));
    return false;
  };
  if (g_outcomeKept && *g_name == kTaskResponseFile) {
    durable = false;
    if (WriteAnswerFile(text)) {
      g_name.reset();
      return true;
    }
  }
  auto f = port::AtomicFile::Open(*g_name);
  if (!f) return failed(errno);
  if (!f->Write(text) || !f->Commit(durable)) {
    // A commit whose directory could not be synced has put the file in place already: it
    // goes, so that no reader takes it for an answer that was given (the name held no
    // other file since RspSetFileName).
    const int error = f->error();
    port::RemoveFile(*g_name);
    return failed(error);
  }
  g_name.reset();
  return true;
}
}  // namespace

void RspSetFileName(std::string_view name) {
  g_name = std::string(name);
  if (!name.empty()) port::RemoveFile(name);
}

const std::string& RspGetFileName() {
  static const std::string kNone;
  return g_name ? *g_name : kNone;
}

void RspSetFormat(std::string_view value) { g_basic = StrEqualNoCase(value, "basic"); }

bool RspIsBasicFormat() { return g_basic; }

bool RspWriteBasic(int status, const char* message) {
  return WriteText(std::to_string(status) + "\n" + (message ? message : ""), status == 0 && g_durable);
}

bool RspWrite(int status, const char* message, const std::vector<std::string>& names,
              const std::vector<std::string>& values) {
  if (g_basic) return RspWriteBasic(status, message);
  return WriteText(FieldText(status, message, names, values), status == 0 && g_durable);
}

bool RspWriteBeforeLink(const char* message, std::vector<std::string> names, std::vector<std::string> values,
                        const std::string& output, unsigned long long device, unsigned long long inode) {
  if (g_basic || !g_name || *g_name != kTaskResponseFile || !g_outcomeKept) return false;
  std::error_code ec;
  const std::filesystem::path where = std::filesystem::absolute(port::MapPath(output), ec);
  if (ec) return false;
  names.emplace_back(kTaskLinkedOutputField);
  values.push_back(std::to_string(device) + " " + std::to_string(inode) + " " + where.string());
  return WriteAnswerFile(FieldText(0, message, names, values));
}

bool RspWriteStatus(int status, const char* message) { return RspWrite(status, message); }

void RspSetDurable(bool durable) { g_durable = durable; }

void RspSetOutcomeKept(bool kept, std::string answerFile) {
  g_outcomeKept = kept;
  g_answerFile = kept ? std::move(answerFile) : std::string();
}

void RspTakeOutcomeKept() {
  const char* kept = std::getenv(kTaskOutcomeKeptEnv);
  if (!kept) return;
  const std::string_view value(kept);
  // Only a path of its own makes an answer file: nothing the runner did not say is opened.
  if (value == "1" || (!value.empty() && value.front() == '/'))
    RspSetOutcomeKept(true, value == "1" ? std::string() : std::string(value));
  else
    RspSetOutcomeKept(false);
  ::unsetenv(kTaskOutcomeKeptEnv);
}

bool RspOutcomeKept() { return g_outcomeKept; }

void RspReset() {
  g_name.reset();
  g_basic = false;
  g_durable = true;
  g_outcomeKept = false;
  g_answerFile.clear();
}
