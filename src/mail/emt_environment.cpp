// The mail programs' environment: start-up checks, message loading, traces and reports.
#include "mail/emt_environment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lib/email/em_notice.h"
#include "lib/platform/startup.h"
#include "mail/emt_ids.h"
#include "mail/emt_text.h"
#include "runtime/builtin_messages.h"
#include "runtime/log.h"

namespace {

constexpr const char* kBuiltVersion = "1.3.2211.0";

// One utility start-up object per process (it records the version the program was built with).
void InitUtility() { static const qvUtilityInit utility(kBuiltVersion, 0); }

// A plug-in's notice is a line of the program's log.
void LogNotice(const qvString& text) {
  // Passing keep 0 and calling no EndReport leaves the last message alone, and the service's
  // override opens no system log entry for a notice. Without a mail environment as the default,
  // the notice is dropped.
  if (qvEmtEnvironment* env = qvEmtEnvironment::Current()) env->WriteMessage(text, 0);
}

}  // namespace

int qvEmtResourceLoader::LoadResource(uint16_t id, qvString& text) {
  qvString key(u"Msg");
  qvString number;
  number.Number(static_cast<int32_t>(id));
  key += number;
  // The INI file's text, else the one compiled into the program (an INI without the
  // number, or without a [Messages] section at all).
  if (!handler_->Load(qvString(u"Messages"), key, qvString(u""), text)) {
    // Even when neither source has the id, text is filled before 0 is returned, so a report still
    // has a line that names the number.
    const std::optional<std::string> builtin = MsgBuiltinText(id);
    if (!builtin) {
      text = QvEmtText("Unable to locate message " + std::to_string(id));
      return 0;
    }
    text = QvEmtText(*builtin);
  }
  // A text written with the runtime's level in front ("20 The path ...") loses it.
  uint32_t i = 0;
  // A leading minus counts as part of the level. "-616 Refused" gives digits 1 and i 4, so five
  // characters go and "Refused" is left. "3rd try" and a bare "20" stay whole, because a blank
  // must follow the digits.
  if (i < text.Length() && text[i] == u'-') ++i;
  const uint32_t digits = i;
  while (i < text.Length() && text[i] >= u'0' && text[i] <= u'9') ++i;
  if (i > digits && i < text.Length() && text[i] == u' ') text.Swallow(0, i + 1);
  return 1;
}

qvEmtEnvironment::qvEmtEnvironment(const char* executable) {
  qvEnvironment::Default(this);
  InitUtility();
  SetExecutableName(QvEmtText(executable ? executable : ""));
  const char *version = nullptr, *library = nullptr;
  const bool mismatch = !qvUtilityInit::CheckVersion(&version, &library);
  if (mismatch) {
    // The loader is not installed yet, so the start-up errors use literal texts instead of message
    // ids. Virtual calls made in this constructor reach this class's own WriteMessage and
    // EndReport, not a derived environment's, so these reports go to the log only.
    WriteMessage(QvEmtText(std::string("Dovu Dideridadu version mismatch: ") + (version ? version : "") + " " +
                           (library ? library : "")),
                 1);
    EndReport();
  }
  qvString file;
  // Checked even after a version mismatch, so that both problems are reported before the process
  // ends.
  if (!qvUtilityInit::CheckResources(file)) {
    WriteMessage(QvEmtText("Dovu Dideridadu resource file error: ") + file, 1);
    EndReport();
    std::exit(1);
  }
  if (mismatch) std::exit(1);
  // The loader keeps a plain pointer to the handler, so the handler is created first and must
  // outlive it.
  handler_ = std::make_unique<qvEmtPrefHandler>(*this);
  qvEmSetNoticeSink(&LogNotice);
  loader_ = std::make_unique<qvEmtResourceLoader>(*handler_);
  qvMsResourceLoader::Override(loader_.get());
  lastError_ = 0;
}

// Takes down in reverse: the notice sink first, then the loader, then the handler the loader
// points to. The global loader and default environment are cleared only if they are still this
// object's, so a replacement installed later is left in place.
qvEmtEnvironment::~qvEmtEnvironment() {
  qvEmSetNoticeSink(nullptr);
  if (qvMsResourceLoader::Override() == loader_.get()) qvMsResourceLoader::Override(nullptr);
  loader_.reset();
  handler_.reset();
  if (qvEnvironment::Default() == this) qvEnvironment::Default(nullptr);
}

// Null when there is no default environment or it is of another class; callers must check.
qvEmtEnvironment* qvEmtEnvironment::Current() { return dynamic_cast<qvEmtEnvironment*>(qvEnvironment::Default()); }

// A log line holds one line: control characters that came from outside (a command line, a
// decoded subject) are written escaped ("\r", "\n", "\t", "\xNN").
std::string QvEmtLogLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const unsigned char c : text) {
    // Bytes from 128 up pass unchanged, which keeps UTF-8 text intact. Of the rest, byte 27
    // becomes "\x1b": 27 >> 4 is 1 and 27 & 15 is 11, the digit b.
    if (c >= 32 && c != 127) {
      out += static_cast<char>(c);
      continue;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
  }
  return out;
}

// keep has no effect on the log line; it is there for overrides that treat kept messages
// differently.
void qvEmtEnvironment::WriteMessage(const qvString& text, int) { LogPrint(0, QvEmtLogLine(QvEmtBytes(text))); }

void qvEmtEnvironment::WriteDetail(const qvString& text) {
  qvFormat line(kEmtMsgDetail);
  line << text;
  LogPrint(0, QvEmtLogLine(QvEmtBytes(line.GetString())));
}

void qvEmtEnvironment::ReadTraceLevel(int argc, char** argv) {
  qvString value;
  // Without the preference the level keeps its initial value, 1.
  if (!handler_->GetPref(kEmtPrefTraceLevel, value)) return;
  const std::string text = QvEmtBytes(value);
  traceLevel_ = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
  // strtol skips leading blanks, but a value must start with a digit or a sign to count: " 80" is
  // read as 80 and then set to 0. Trailing text is ignored, so "75x" gives 75.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+'))
    traceLevel_ = 0;
  if (traceLevel_ < 75) return;
  qvExFull list(kEmtMsgArguments);
  for (int i = 0; i < argc; ++i) AddMessage(list, kEmtMsgArgument, QvEmtText(QvEmtMaskedArgument(argv[i])));
  ReportException(list, 0);
}

void qvEmtEnvironment::Trace(int level, const qvExFull& list) {
  if (traceLevel_ >= level) ReportException(list, 0);
}

void qvEmtEnvironment::Trace(int level, uint16_t id) {
  if (traceLevel_ >= level) ReportException(qvExFull(id), 0);
}

void qvEmtEnvironment::Trace(int level, uint16_t id, const qvString& argument) {
  // Returns before formatting, so a trace that is switched off loads no message text.
  if (traceLevel_ < level) return;
  qvExFull list;
  AddFormat(list, id, argument);
  ReportException(list, 0);
}

void qvEmtEnvironment::AddMessage(qvExFull& list, uint16_t id) { list.Insert(qvExFull(id), 1); }

void qvEmtEnvironment::AddMessage(qvExFull& list, uint16_t id, const qvString& text) {
  list.Insert(qvExFull(id, text), 1);
}

void qvEmtEnvironment::AddFormat(qvExFull& list, uint16_t id, int number) {
  qvFormat f(id);
  f << number;
  list.Insert(qvExFull(f), 1);
}

void qvEmtEnvironment::AddFormat(qvExFull& list, uint16_t id, const qvString& argument) {
  qvFormat f(id);
  f << argument;
  list.Insert(qvExFull(f), 1);
}

// An empty list writes nothing and does not reach EndReport. A list of three items gives one
// WriteMessage, two WriteDetail calls and one EndReport, an order that overrides collecting a
// whole report depend on.
void qvEmtEnvironment::ReportException(const qvException& source, int keep) {
  if (source.Count() == 0) return;
  // Resolved on a copy: a list of any exception class reports the same way.
  qvExFull list;
  for (uint32_t i = 0; i < source.Count(); ++i) {
    qvExErrItem item = source[i];
    item.Resolve();
    list.Insert(qvExFull(item.ResId(), item.Text()), 1);
  }
  WriteMessage(list[0].Text(), keep);
  for (uint32_t i = 1; i < list.Count(); ++i) WriteDetail(list[i].Text());
  // Traces report with keep 0, so they never replace the error text that the response file takes
  // from LastMessageText.
  if (keep) {
    lastText_ = list[0].Text();
    lastId_ = list[0].ResId();
  }
  EndReport();
}

// Call this straight after the failing call and before building the exception list, since later
// library calls may change errno. AddSystemError reads the saved value.
uint32_t qvEmtEnvironment::SaveLastError() {
  lastError_ = static_cast<uint32_t>(errno);
  return lastError_;
}

void qvEmtEnvironment::AddSystemError(qvExFull& list) const {
  std::string text = std::strerror(static_cast<int>(lastError_));
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  AddFormat(list, kEmtMsgSystemError, QvEmtText(text));
}

std::string QvEmtMaskedArgument(const char* argument) {
  // A null argument gives an empty string, as a std::string must not be built from null.
  if (!argument) return {};
  const qvEmtPrefItem* row = qvEmtKnownPrefStore::FindOptionRow(argument);
  // Only the option that sets the password in the email section is masked, and its option text
  // stays visible. Other arguments, including unknown ones, are returned unchanged.
  if (row && row->section == qvString(u"email") && row->key == qvString(u"password"))
    return row->option + "****";
  return argument;
}
