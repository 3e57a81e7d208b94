// The test agent: a forms agent whose built-in text is the XML data import's, run the way
// the import runs (the root "config.quillex.common", the data loaded by the storage
// service's model loader over that section, the records walked through the window), with
// its protected operations opened for the tests, the probe and the fuzz target.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib/formsvc/agent/kivoagent.h"
#include "lib/formsvc/configuration/config_model.h"
#include "lib/formsvc/data/data_model.h"
#include "lib/formsvc/storage/xml_storage.h"

class KivoImportTestAgent : public KivoAgent {
 public:
  KivoImportTestAgent() = default;
  ~KivoImportTestAgent() override;

  // The import's section: "config.quillex.common".
  static const qvString& importRoot();
  const qvString& getDefaultConfigurationString() override;

  // Merges the configuration, loads the data the root section names and walks its
  // records; an error ends the run and is sent as a fatal error, as the import reports
  // it. The completion code of what was sent.
  CompletionCode Execute(int argc, char** const argv) override;
  // One line a record walked: its name, then "|" and the text of each of its values.
  const std::vector<std::string>& records() const { return records_; }
  // The id of the error that ended the last run; 0 when none did.
  uint32_t failure() const { return failure_; }

  using KivoAgent::getAppModel;
  using KivoAgent::getCompletionStatus;
  using KivoAgent::getConfigModel;
  using KivoAgent::getDataModel;
  using KivoAgent::getMemoryMessageHandler;
  using KivoAgent::getMessenger;
  using KivoAgent::getPathCheck;
  using KivoAgent::loadDataModel;
  using KivoAgent::mergeCommandLine;

 private:
  // The storage and the stream of a record-by-record load outlive the run's data model.
  std::unique_ptr<KivoXMLStorage> storage_;
  std::unique_ptr<qvStreamFile> input_;
  std::vector<std::string> records_;
  uint32_t failure_ = 0;
};

// The configuration model as text (the document of its root element), for the probe and
// the tests.
std::string KivoConfigurationText(const KivoConfigurationModel& model);
