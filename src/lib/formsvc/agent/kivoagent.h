// KivoAgent: the base of forms agents, the components that run one forms task driven by a
// configuration. The agent keeps its application model, its messenger with the handlers its
// "log" sections ask for, the errors found in its configuration files, and the configuration
// and data streams it was given or opened. The task is the subclass's Execute.
//
// A copy shares the application model and the messenger and copies the lists and the log
// set-up, but takes over none of the streams and buffers: they belong to the agent that
// opened them, and sharing them would free them twice.
#pragma once

#include <memory>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/forms/app_model.h"
#include "lib/forms/kivomessaging.h"
#include "lib/forms/kivomodel.h"
#include "lib/formsvc/agent/agent_log.h"
#include "lib/formsvc/agent/agent_status.h"
#include "lib/platform/fileid.h"
#include "lib/platform/stream_file.h"

class KivoAgent {
 public:
  using CompletionCode = KivoCompletionCode;

  KivoAgent();
  KivoAgent(const KivoAgent& other);
  KivoAgent& operator=(const KivoAgent& other);
  virtual ~KivoAgent();

  virtual CompletionCode Execute(int argc, char** const argv) = 0;
  // A new empty application model; the streams and buffers go. The lists, the messenger
  // with its handlers and the log set-up stay.
  virtual void reset();

  // A copy of the bytes becomes the configuration stream; nothing for no bytes.
  void setConfigurationFile(const char* bytes, unsigned length);
  // 29231 naming the file when it does not exist.
  void setConfigurationFile(const char* path);
  void setConfigurationFile(const qvFileId& file);
  // The agent owns the stream from now on.
  void setConfigurationFile(qvStreamFile* stream);
  void setDataFile(const char* bytes, unsigned length);
  // A file that does not exist leaves the data stream as it was.
  void setDataFile(const char* path);
  void setDataFile(const qvFileId& file);
  void setDataFile(qvStreamFile* stream);

  void setDefaultOutput(int on) { log_.setDefaultOutput(on); }
  // The host's check of every file the configuration names; none set means no check.
  void setPathCheck(KivoPathCheck check) { log_.setPathCheck(std::move(check)); }
  // Whether the default configuration file is looked for in the working directory too.
  void setSearchCurrentDirectory(int on) { searchCurrentDirectory_ = on; }

  qvStreamFile* getConfigurationStream() const { return configStream_.get(); }
  qvStreamFile* getDataStream() const { return dataStream_.get(); }
  const std::vector<qvExFull>& getErrorList() const { return errors_; }

 protected:
  qvMessenger& getMessenger() { return log_.messenger(); }
  qvMessageHandler* getMemoryMessageHandler() const { return log_.memoryHandler(); }
  KivoAppModel& getAppModel() { return appModel_; }
  int searchesCurrentDirectory() const { return searchCurrentDirectory_; }
  static CompletionCode getCompletionStatus(qvMessenger& messenger) { return KivoCompletionFor(messenger); }

  // The log set-up (agent_log.h) with the agent's error list.
  qvMessenger& initializeLog(const KivoNode& section) { return log_.initializeLog(section, errors_); }
  void initOutput() { log_.initOutput(); }
  void initDefaultOutput() { log_.initDefaultOutput(); }
  // Appends the model's errors to the agent's list.
  void addErrList(const KivoModel& model);
  // Sends every error of the list as a warning, once the messenger has a handler.
  void outputErrList();

 private:
  void copyFrom(const KivoAgent& other);

  std::vector<qvExFull> errors_;
  KivoAppModel appModel_;
  KivoAgentLog log_;
  std::unique_ptr<qvStreamFile> configStream_;
  std::vector<char> configBuffer_;
  std::unique_ptr<qvStreamFile> dataStream_;
  std::vector<char> dataBuffer_;
  int searchCurrentDirectory_ = 0;
};
