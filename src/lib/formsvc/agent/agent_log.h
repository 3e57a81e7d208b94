// The agent's log set-up: the configuration's "log" sections turned into message handlers.
//
//   initializeLog  reads the sections and records where messages go: XML log files (with
//                  their modes), text log files, standard output, a memory store (attached
//                  at once) or nothing ("null" clears what was recorded before it)
//   initOutput     makes the file and standard-output handlers for what was recorded
//   initDefaultOutput  gives a messenger left without handlers a store in memory, or
//                  standard output when a log file could not be opened and that was asked
//
// A later section overrides an earlier one for the same file name (without directory and
// extension); sections for different files add up.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/qvstring.h"
#include "lib/forms/kivomessaging.h"
#include "lib/forms/kivonode.h"
#include "lib/platform/file.h"
#include "lib/platform/fileid.h"

// Answers whether a file that the configuration names may be opened or created; a host
// sets one so that settings from job data cannot steer files outside its directories.
using KivoPathCheck = std::function<int(const qvString& path)>;

class KivoAgentLog {
 public:
  // The log kinds: what the last "log" section asked for.
  static constexpr int kNotRead = -1;
  static constexpr int kFiles = 0x7005;
  static constexpr int kMemory = 0x7006;
  static constexpr int kTextFiles = 0x7008;
  static constexpr int kNone = 0x7009;

  explicit KivoAgentLog(const qvMessenger& messenger) : messenger_(messenger) {}
  KivoAgentLog(const KivoAgentLog&) = default;
  KivoAgentLog& operator=(const KivoAgentLog&) = default;

  // 29244 goes into errors when the section has no "log"; a bad section raises 29241,
  // 29242, 29210 or, for a file the check refuses, 29243.
  qvMessenger& initializeLog(const KivoNode& section, std::vector<qvExFull>& errors);
  // A handler that cannot be made leaves the default handler in place and is raised.
  void initOutput();
  void initDefaultOutput();
  // 1: a messenger left without handlers falls back to standard output; 0: to memory.
  void setDefaultOutput(int on) { defaultOutput_ = on; }
  void setPathCheck(KivoPathCheck check) { pathCheck_ = std::move(check); }
  const KivoPathCheck& pathCheck() const { return pathCheck_; }
  // Refuses (29243) a path the host's check does not allow; no check allows every path.
  void checkPath(const qvString& path) const;

  qvMessenger& messenger() { return messenger_; }
  qvMessageHandler* memoryHandler() const { return memory_; }
  int logDone() const { return logDone_; }
  int logKind() const { return logKind_; }
  const std::vector<qvFileId>& xmlLogs() const { return xmlLogs_; }
  const std::vector<qvFileMode>& xmlModes() const { return xmlModes_; }
  const std::vector<qvFileId>& textLogs() const { return textLogs_; }
  int toStandardOutput() const { return stdout_; }

 private:
  void readSection(const KivoNode& log, int& append);
  qvString logFileText(const KivoNode& log);
  void addMemoryStore(int append);
  void dropXmlLogsNamed(const qvString& fileName);
  void dropTextLogsNamed(const qvString& fileName);
  int hasStandardOutputHandler() const;

  qvMessenger messenger_;
  std::vector<qvFileId> xmlLogs_;
  std::vector<qvFileMode> xmlModes_;
  std::vector<qvFileId> textLogs_;
  qvMessageHandler* memory_ = nullptr;  // owned by the messenger
  qvMessageHandler* stdoutHandler_ = nullptr;  // owned by the messenger
  int stdout_ = 0;
  int memoryFlag_ = 0;
  int defaultOutput_ = 0;
  int logKind_ = kNotRead;
  int logDone_ = 0;
  KivoPathCheck pathCheck_;
};
