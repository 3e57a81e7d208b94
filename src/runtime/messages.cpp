// Numbered messages: from number to text and level, and from there to the status file, the
// kept message and the log.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "runtime/ascii.h"
#include "runtime/builtin_messages.h"
#include "runtime/log.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"

namespace {

const std::string kMemoryFailure = "** Memory allocation failure: unable to load message **";

using ascii::IsSpace;

// The level is the signed number after a leading "[...]" tag; the number and one white-space
// character after it are taken out of the text, the tag stays.
int TakeLevel(std::string& text) {
  std::size_t pos = 0;
  if (!text.empty() && text[0] == '[') {
    std::size_t close = text.find(']');
    if (close != std::string::npos) pos = close + 1;
  }
  std::size_t p = pos;
  bool neg = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) neg = text[p++] == '-';
  std::size_t digits = p;
  long level = 0;
  while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) {
    if (level < 1000000) level = level * 10 + (text[p] - '0');
    ++p;
  }
  if (p == digits) return 0;  // no number: level 0, nothing removed
  if (p < text.size() && IsSpace(text[p])) ++p;
  text.erase(pos, p - pos);
  return static_cast<int>(neg ? -level : level);
}

std::string MsgLoadText(int n, bool numbers) {
  int a = std::abs(n);
  char key[24];
  std::snprintf(key, sizeof key, "Msg%d", a);
  // The INI file's text; without one the program's built-in text, and only a number the
  // program does not know at all gets the "not in .ini file" text.
  std::string text;
  if (auto ini = ProfileFindString("Messages", key, 245))
    text = std::move(*ini);
  else if (auto builtin = MsgBuiltinText(a))
    text = std::move(*builtin).substr(0, 244);
  else
    text = ("30 ** Message Msg" + std::to_string(a) + " not in .ini file **").substr(0, 244);
  return numbers ? "[" + std::to_string(a) + "]" + text : text;
}


std::string ParamText(const char* s) { return s ? std::string(s) : std::string("<nil>"); }

void SetParams(const std::string& p1, const std::string* p2) {
  NVListSet(nullptr, "@P1", std::string_view(p1));
  if (p2) NVListSet(nullptr, "@P2", std::string_view(*p2));
}

}  // namespace

void LogWriteStatus(const std::string& text) {
  LogState& s = LogGetState();
  if (s.statusFile.empty() || s.statusHeld) return;
  // A file someone removed (or the server at its end) is made again by the next message.
  if (s.statusKept && s.statusKept->Gone()) s.statusKept.reset();
  if (s.statusKept && text == s.statusText) return;
  // Rewritten in place (port::KeptFile::kReplace): a reader never sees half a line or an
  // empty file, and a disk that does not take the new line leaves the old. Not synced: a
  // status lost with the machine loses no job.
  errno = 0;
  if (!s.statusKept) s.statusKept = port::KeptFile::Open(s.statusFile, port::KeptFile::Mode::kReplace);
  if (s.statusKept && s.statusKept->Write(LogFormatLine(text))) {
    s.statusText = text;
    s.statusError = 0;
    return;
  }
  const int error = errno != 0 ? errno : EIO;
  s.statusKept.reset();  // tried anew with the next message
  if (s.statusError != 0) return;
  s.statusError = error;
  LogReportFileFault(LogFileFaultText(s.statusFile, s.statusError));
}

const std::string& MsgGetText(int n) {
  LogState& s = LogGetState();
  for (const auto& e : s.cache)
    if (e.number == n) {
      s.currentLevel = e.level;
      return e.text;
    }
  try {
    std::string text = MsgLoadText(n, s.numbers);
    if (n == -400) {
      // Without a text of its own, message 400 shows its first parameter, quietly.
      std::size_t after = (!text.empty() && text[0] == '[') ? text.find(']') + 1 : 0;
      static const std::string kMissing = "30 ** Message Msg";
      if (text.compare(after, kMissing.size(), kMissing) == 0)
        text = text.substr(0, after) + "-10 @P1.";
    }
    int level = TakeLevel(text);
    s.cache.push_back(MsgCacheEntry{n, level, std::move(text)});
    s.currentLevel = level;
    return s.cache.back().text;
  } catch (const std::bad_alloc&) {
    s.cache.clear();
    s.currentLevel = 30;
    return kMemoryFailure;
  }
}

namespace {

// The outputs a text of this level reaches; MsgOutput and MsgHasEffect share it.
struct MsgReach {
  bool status, kept, log;
};

MsgReach ReachOf(int level, const LogState& s) {
  return {level >= 0, level < 40 && level >= s.keptLevel, level >= s.verbosity};
}

}  // namespace

bool MsgHasEffect(int n) {
  if (MsgGetText(n).empty()) return false;
  const LogState& s = LogGetState();
  const MsgReach r = ReachOf(s.currentLevel, s);
  return r.status || r.kept || r.log;
}

void MsgOutput(int n, std::string_view text) {
  if (text.empty()) return;
  LogState& s = LogGetState();
  int level = s.currentLevel;
  const MsgReach reach = ReachOf(level, s);
  // Most of the job server's messages are for a verbosity it does not log at: a text
  // that reaches nothing is not substituted.
  if (!reach.status && !reach.kept && !reach.log) return;
  // A text that would grow past the cap goes out unsubstituted rather than not at all.
  std::string out = MsgSubstitute(text).value_or(std::string(text));
  if (reach.status) LogWriteStatus(out);
  if (reach.kept) {
    s.keptText = out;
    s.keptNumber = n;
    s.keptLevel = level;
  }
  if (reach.log) LogWrite(out);
}

void MsgReport(int n) { MsgOutput(n, MsgGetText(n)); }

std::string MsgTextWithParams(int n, const std::string& p1, const std::string& p2) {
  std::string text = MsgGetText(n);
  if (!text.empty() && text[0] == '[')
    if (std::size_t close = text.find(']'); close != std::string::npos) text.erase(0, close + 1);
  SetParams(p1, &p2);
  return MsgSubstitute(text).value_or(text);
}

void MsgReportStr(int n, const char* s) {
  SetParams(ParamText(s), nullptr);
  MsgReport(n);
}

void MsgReportStr2(int n, const char* s1, const char* s2) {
  std::string p2 = ParamText(s2);
  SetParams(ParamText(s1), &p2);
  MsgReport(n);
}

void MsgReportInt(int n, int i) {
  SetParams(std::to_string(i), nullptr);
  MsgReport(n);
}

void MsgReportIntStr(int n, int i, const char* s) {
  std::string p2 = ParamText(s);
  SetParams(std::to_string(i), &p2);
  MsgReport(n);
}

void MsgReportStrInt(int n, const char* s, int i) {
  std::string p2 = std::to_string(i);
  SetParams(ParamText(s), &p2);
  MsgReport(n);
}

void MsgPrintUsage() {
  MsgSetDefaultParams();
  for (int i = 1;; ++i) {
    std::string key = "Usage" + std::to_string(i);
    std::string line = ProfileGetString("Usage", key, "\t", 1025);
    if (line == "\t") break;
    std::string out = MsgSubstitute(line).value_or(line);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fputc('\n', stdout);
  }
  std::fflush(stdout);
}
