// The job card: the first line of a data file, "^job NAME -zPRINTER -axxTASK -ajiID
// options...". Reading it, parsing it into the job's named values and deciding what runs:
// a control command, one task named on the card, or the job steps of the job name.
#include <algorithm>
#include <memory>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "jobdb/token.h"
#include "jobdb/wildcard.h"
#include "port/file_claim.h"
#include "qvserver/collector_file.h"
#include "qvserver/job_file.h"
#include "qvserver/quiet_age.h"
#include "qvserver/server.h"
#include "qvserver/server_state.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"
#include "runtime/text_form.h"

namespace {

constexpr std::size_t kMaxCard = 1024;
// A file whose writer cannot be asked about is taken only once it has been left alone
// this long.
constexpr long kQuietSeconds = 2;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The rules of [Options] JobValidation for an occurrence of "job" at pos. A rule about the
// character before the word fails when there is none.
bool PassesValidation(const std::string& card, std::size_t pos) {
  std::string rules = ProfileGetString("Options", "JobValidation", "", 50);
  if (rules.empty()) return true;
  bool hasBefore = pos > 0;
  char before = hasBefore ? card[pos - 1] : 0;
  char after = pos + 3 < card.size() ? card[pos + 3] : 0;
  for (char r : rules) {
    switch (r) {
      case 'a': if (pos != 1) return false; break;
      case 'b': if (!hasBefore || before != '^') return false; break;
      case 'c': if (!(after == 0 || IsBlank(after))) return false; break;
      case 'd': if (!hasBefore || IsBlank(before)) return false; break;
      case 'e': if (!hasBefore || std::isalnum(static_cast<unsigned char>(before))) return false; break;
      default: break;
    }
  }
  std::string rest = card.substr(pos);
  for (char& c : rest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return rest.find("-axx") != std::string::npos;
}

// Position of the job word, or npos.
std::size_t FindJobWord(const std::string& card) {
  for (std::size_t pos = 0; pos + 3 <= card.size(); ++pos) {
    if (std::tolower(static_cast<unsigned char>(card[pos])) != 'j' ||
        std::tolower(static_cast<unsigned char>(card[pos + 1])) != 'o' ||
        std::tolower(static_cast<unsigned char>(card[pos + 2])) != 'b')
      continue;
    if (PassesValidation(card, pos)) return pos;
  }
  return std::string::npos;
}

// Takes the first token matching pattern out of text; its text, or nothing.
bool TakeToken(std::vector<char>& text, const char* pattern, std::string& token) {
  char* at = TokenFind(text.data(), pattern, false);
  if (!at) return false;
  char buffer[kMaxCard + 1];
  TokenNext(at, buffer, sizeof buffer);
  token = buffer;
  TokenSkip(at);
  return true;
}

void SetJobDefaults() {
  ParamSet("TaskFailed", "no");
  ParamSet("SpawnMessage", "");
  ParamSet("@PrefixChar", Cut(ParamGet("PrefixChar"), 1));
  ParamSet("@JobName", "DEFAULT");
  ParamSet("@PrinterName", "*");
  ParamSet("JobPrinterName", "*");
  ParamSet("@TaskId", "QvNoJob");
  for (const char* n : {"RawOtherJobTokens", "@LoadFlag", "@Macro#", "@PreambleName", "@MDFName"}) ParamSet(n, "");
  ParamSet("@SkipLines", "0");
  Info("");
  char keys[496];
  if (ProfileGetString("ReturnParms", nullptr, "", keys, sizeof keys) > 0) {
    for (const char* k = keys; *k; k += std::strlen(k) + 1) {
      std::string value = ProfileGetString("ReturnParms", k, "", 513);
      ParamSet("@" + Cut(k, 29), value);
      Info(std::string(k) + "=" + value);
    }
  }
}

}  // namespace

bool ReadJobCardLine(const std::string& path, PassedOver* why) {
  if (why) *why = PassedOver::kBusy;
  JobFileKeep(nullptr);
  // A name that leads elsewhere (a link) or to no file of data is refused unread.
  ParamSet("RefusedDataFile", "");
  auto checked = std::make_unique<CollectorFile>(path);
  if (!checked->refusal().empty()) {
    if (why) *why = PassedOver::kNot;
    ParamSet("DataFile", path);
    ParamSet("@DataFile", path);
    ParamSet("@UserId", "");
    ParamSet("JobCard", "");
    ParamSet("RefusedDataFile", checked->refusal());
    return true;
  }
  if (!checked->opened()) {
    const int error = errno;
    if (why) *why = PassedOver::kUnreadable;
    Info("Unable to open data file " + path + ".  Error: " + std::to_string(error));
    return false;
  }
  // The producer may still be writing: such a file is passed over and taken when it is
  // closed (the directory watch reports the close).
  port::WriterState writer = checked->Writer();
  // Where no lease can tell, a file the watch saw written and not yet closed is still
  // being written (server_state.h).
  if (writer == port::WriterState::kUnknown && Server().beingWritten.count(path) != 0)
    writer = port::WriterState::kWriting;
  const long age = writer == port::WriterState::kUnknown ? QuietAgeSeconds(path, checked->fd()) : kQuietSeconds;
  if (writer == port::WriterState::kWriting || age < kQuietSeconds) {
    ServerState& s = Server();
    if (writer == port::WriterState::kWriting) {
      s.writerBusy = true;
    } else {
      // Looked at again once it has been left alone long enough (an age that cannot be
      // told: a second from now).
      const long left = age < 0 ? 1 : kQuietSeconds - age;
      if (s.quietRetrySeconds < 0 || left < s.quietRetrySeconds) s.quietRetrySeconds = left;
    }
    Info("Unable to open data file " + path + ".  Error: 32");
    return false;
  }
  // The card is read from the file checked above, whatever the name leads to by now.
  const std::optional<std::string> bytes = checked->Head(kMaxCard);
  if (!bytes) Info("Read of job control line failed. Error: " + std::to_string(errno));
  if (why) *why = !bytes ? PassedOver::kUnreadable : bytes->empty() ? PassedOver::kEmpty : PassedOver::kNot;
  if (!bytes) return false;
  if (bytes->empty()) {
    Info("File is zero length.");
    return false;
  }
  // Read as the print agent reads the file: after its byte-order mark, UTF-16 as UTF-8,
  // a lone CR as a line end.
  std::string line = NormalizedText(*bytes);
  if (std::size_t lf = line.find('\n'); lf != std::string::npos) line.resize(lf);
  while (!line.empty() && IsBlank(line.back())) line.pop_back();
  line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
  ParamSet("DataFile", path);
  ParamSet("@DataFile", path);
  ParamSet("@UserId", "");
  ParamSet("JobCard", line);
  // The job runs on this file: its tasks get it through the descriptor (job_file.h).
  JobFileKeep(std::move(checked));
  return true;
}

bool ProcessJobCard() {
  ParamSet("JobCardFromFile", "yes");
  ParamSet("ReRunJob", "no");
  bool ok = ProcessJob();
  if (ok && ParamIsYes("ReRunJob")) {
    ParamSet("JobCardFromFile", "no");
    ParamSet("ReRunJob", "no");
    ok = ProcessJob();
  }
  return ok;
}

bool ProcessJob() {
  ServerState& s = Server();
  SetJobDefaults();
  s.lastStep = false;
  s.cardPrinter = false;
  s.cardTask = false;
  if (const std::string why = ParamGet("RefusedDataFile"); !why.empty()) {
    ParamSet("RefusedDataFile", "");  // this job's alone, not the error job's after it
    Report(-352, ParamGet("DataFile"), why);
    ParamSet("TaskFailed", "yes");
    ParamSet("SpawnMessage", MessageText(-352, ParamGet("DataFile"), why));
    return true;
  }
  std::string card = ParamGet("JobCard");
  std::size_t pos = FindJobWord(card);
  bool hasPrinter = false;
  bool singleTask = false;
  if (pos != std::string::npos) {
    if (!StrEqualNoCase(ParamGet("JobCardFromFile"), "no")) ParamSet("@SkipLines", "1");
    ParamSet("@TaskId", "DEFAULT");
    Info(ParamGet("DataFile") + " : " + card);
    if (pos > 0) ParamSet("@PrefixChar", std::string(1, card[pos - 1]));
    std::size_t ws = pos;
    while (ws < card.size() && !IsBlank(card[ws])) ++ws;
    std::vector<char> text(card.begin() + static_cast<long>(ws), card.end());
    text.push_back('\0');
    std::string token;
    if (TakeToken(text, "-z*", token)) {
      ParamSet("@PrinterName", token.substr(2));
      ParamSet("JobPrinterName", token.substr(2));
      hasPrinter = true;
      s.cardPrinter = s.cardFromOutside;
    }
    if (TakeToken(text, "-axx*", token)) {
      ParamSet("@TaskId", token.substr(4));
      singleTask = true;
      s.cardTask = s.cardFromOutside;
    }
    if (TakeToken(text, "-aji*", token)) ParamSet("@JobId", token.substr(4));
    if (TakeToken(text, "*", token)) ParamSet("@JobName", Cut(token, 51));
    Info(" ^JOB formname='" + ParamGet("@JobName") + "' printername='" + ParamGet("@PrinterName") + "'");
    std::string rest(text.data());
    StrTrimLeft(rest);
    while (!rest.empty() && IsBlank(rest.front())) rest.erase(0, 1);
    ParamSet("RawOtherJobTokens", rest);
  }
  if (StrEqualNoCase(ParamGet("@JobName"), "qvcntrl")) {
    // Control commands come only from the control directory and the control files
    // named for them, never from a data file or a spool connection.
    if (!s.controlAllowed) {
      Info("Control job in data file " + ParamGet("DataFile") + " refused: control jobs are taken only from the control directory");
      ParamSet("TaskFailed", "yes");
      ParamSet("SpawnMessage", "Control job refused outside the control directory");
      return true;
    }
    return RunControlJob();
  }
  if (singleTask) {
    Info("TaskId '" + ParamGet("@TaskId") + "' supplied: single task");
    ParamSet("@MDFName", ParamGet("@JobName"));
    if (!hasPrinter) ParamSet("@PrinterName", "DEFAULT");
    ParamSet("@InFile", ParamGet("@DataFile"));
    ParamSet("@OutFile", "");
    s.lastStep = !StrEqualNoCase(ParamGet("@TaskId"), "QvNoJob");
    return proctask();
  }
  bool firstOnly = ParamIsYes("FirstIfNoZ") && !hasPrinter;
  return DispatchJobSteps(false, firstOnly);
}
