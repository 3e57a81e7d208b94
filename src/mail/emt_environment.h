// The process environment of the mail programs: trace level, the preference handler, the
// message loader that gives every class library its texts from the program's INI file
// ([Messages] Msg<id>), and the reporting of exception lists.
//
// A report (ReportException) is one WriteMessage with the first item's text, one
// WriteDetail per further item, then EndReport; with keep set the first item becomes the
// last message (id and text), which the response file carries. The framework's own
// operations write log lines; the mail reader's service adds the system log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/core/qvstring.h"
#include "lib/platform/environment.h"
#include "lib/platform/resource_loader.h"
#include "mail/emt_prefs.h"

class qvEmtResourceLoader : public qvResourceLoader {
 public:
  explicit qvEmtResourceLoader(qvEmtPrefHandler& handler) : handler_(&handler) {}
  // [Messages] Msg<id> through the handler, a leading "<level> " dropped; else "Unable
  // to locate message <id>" and 0.
  int LoadResource(uint16_t id, qvString& text) override;

 private:
  qvEmtPrefHandler* handler_;
};

class qvEmtEnvironment : public qvMsEnvironment {
 public:
  // Installs itself as the default environment and the message loader; a utility
  // version mismatch or missing catalogue is reported and ends the process with status 1.
  explicit qvEmtEnvironment(const char* executable);
  ~qvEmtEnvironment() override;

  // The default environment when it is a mail environment.
  static qvEmtEnvironment* Current();

  virtual void WriteMessage(const qvString& text, int keep);
  virtual void WriteDetail(const qvString& text);
  virtual void EndReport() {}

  void ReadTraceLevel(int argc, char** argv);
  void Trace(int level, const qvExFull& list);
  void Trace(int level, uint16_t id);
  void Trace(int level, uint16_t id, const qvString& argument);
  static void AddMessage(qvExFull& list, uint16_t id);
  static void AddMessage(qvExFull& list, uint16_t id, const qvString& text);
  static void AddFormat(qvExFull& list, uint16_t id, int number);
  static void AddFormat(qvExFull& list, uint16_t id, const qvString& argument);
  void ReportException(const qvException& list, int keep);
  uint32_t SaveLastError();
  void AddSystemError(qvExFull& list) const;

  qvEmtPrefHandler& Prefs() { return *handler_; }
  int TraceLevel() const { return traceLevel_; }
  void TraceLevel(int level) { traceLevel_ = level; }
  int LastMessageId() const { return lastId_; }
  const qvString& LastMessageText() const { return lastText_; }

 private:
  int32_t traceLevel_ = 1;
  std::unique_ptr<qvEmtPrefHandler> handler_;
  std::unique_ptr<qvEmtResourceLoader> loader_;
  int32_t lastId_ = 0;
  qvString lastText_;
  uint32_t lastError_ = 0;
};

// An argument as traces show it: a secret option's value as "****".
std::string QvEmtMaskedArgument(const char* argument);
// A text as one log line: its control characters escaped ("\r", "\n", "\t", "\xNN").
std::string QvEmtLogLine(std::string_view text);
