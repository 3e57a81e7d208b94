// KivoAgent: the base of forms agents, the components that run one forms task driven by a
// configuration. The agent keeps its application model, its messenger with the handlers its
// "log" sections ask for, the errors found in its configuration files, and the configuration
// and data streams it was given or opened. The task is the subclass's Execute.
//
// The configuration a run works with is built in layers by mergeCommandLine, each merged
// over the ones before it:
//
//   1. the agent's built-in text (getDefaultConfigurationString), when a subclass gives one
//   2. the default configuration file: a stream set beforehand, else the program's kci
//      found by the search of agent_search.h
//   3. every "-config FILE" of the argument vector, in order
//   4. every NAME=VALUE setting of the argument vector, resolved from the root section
//
// Then the root section's "log" sections become the messenger's handlers. Every way out of
// mergeCommandLine, also by an error, leaves the messenger a handler (at least a store in
// memory) unless the configuration asked for "null", so the host can read back why a run
// failed; only qvExFull leaves it.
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
#include "lib/forms/kivonode.h"
#include "lib/formsvc/agent/agent_log.h"
#include "lib/formsvc/agent/agent_status.h"
#include "lib/platform/fileid.h"
#include "lib/platform/stream_file.h"

class KivoConfigurationModel;
class KivoConfigurationModelFactory;
class KivoDataModel;
struct KivoAgentArgument;
struct KivoConfigSearch;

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
  // The configuration text the agent starts from, merged under its files. The base's own
  // text is the generic agent layout; the base does not load it: only a text a subclass
  // returns instead is loaded, and an empty one means no built-in layer.
  virtual const qvString& getDefaultConfigurationString();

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
  // Hooks for agents that keep models of their own; the base keeps none.
  virtual void setConfigurationModel(KivoConfigurationModel&) {}
  virtual void setDataModel(KivoDataModel&) {}

  void setDefaultOutput(int on) { log_.setDefaultOutput(on); }
  // The host's check of every file the configuration and the arguments name (the data
  // file, its stylesheet and debug file, log files, "-config" files), applied before one
  // is opened or created; none set means no check.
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
  // The host's path check, for the storages a subclass makes of its own; empty for none.
  const KivoPathCheck& getPathCheck() const { return log_.pathCheck(); }
  static CompletionCode getCompletionStatus(qvMessenger& messenger) { return KivoCompletionFor(messenger); }

  // The layers above merged into the application model; the merged configuration model.
  // rootPath names the agent's own section (the settings' starting point and the place of
  // its "log" sections), for example "config.quillex.common".
  KivoConfigurationModel mergeCommandLine(int argc, char** const argv, const qvString& rootPath);
  // The application model's configuration model (the last one), null before a merge.
  KivoConfigurationModel getConfigModel();
  // The application model's data model, null before a load.
  KivoDataModel getDataModel();
  // Loads the data file that the section's "data" settings name (data.uri, its stylesheet,
  // record, flatten and the other loader settings) into a data model and answers it; a
  // null model when the file does not exist and no data stream was set.
  KivoDataModel loadDataModel(const KivoNode& section);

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
  // mergeCommandLine's steps (agent_merge.cpp). A layer is the configuration stream loaded
  // into the application model, or into a model of its own merged over `current`.
  void loadLayer(KivoConfigurationModel& current, const KivoConfigurationModelFactory& factory, qvStreamFile& stream,
                 int keepErrors, int noneRaises);
  void loadConfigFile(KivoConfigurationModel& current, const KivoConfigurationModelFactory& factory,
                      const qvString& name, const KivoConfigSearch& search);
  void applySetting(const KivoNode& root, const KivoAgentArgument& argument);
  // Logging read and handlers made when an error left the merge early; raises the error.
  // `pending`, when not null, holds the settings not applied yet.
  [[noreturn]] void mergeFailed(const qvString& rootPath, const qvExFull& first,
                                const std::vector<KivoAgentArgument>* pending);

  std::vector<qvExFull> errors_;
  KivoAppModel appModel_;
  KivoAgentLog log_;
  std::unique_ptr<qvStreamFile> configStream_;
  std::vector<char> configBuffer_;
  std::unique_ptr<qvStreamFile> dataStream_;
  std::vector<char> dataBuffer_;
  int searchCurrentDirectory_ = 0;
};
