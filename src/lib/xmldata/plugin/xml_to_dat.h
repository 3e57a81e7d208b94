// qvXMLToDat: the XML data import as a forms agent. Its two runs translate the XML data
// file that the merged configuration names into field-nominated data:
//
//   run to a file    the output file setting, replaced whole (output_file.h), or standard
//                    output without one
//   run to memory    a temporary file kept with the agent (translation_spool.h); the host
//                    then takes it line by line (GetXMLTransStr) or, when the run failed,
//                    reads back the kept messages (GetXMLTransError)
//
// A run: the configuration is merged (built-in text, the kci beside the program, the
// arguments; never a file of the working directory; the arguments "host.NAME=VALUE" are
// none of the configuration but what the host says of itself: host.form the form it
// prints, whose new copy each record after the first starts unless the data names its
// own, host.prefix, host.terminator, host.newfield and host.varprefix the characters its
// data reader has in force, under which the lines are written, and host.jobcards=0 that
// it ignores job cards; another host. name is refused as a bad argument), the settings
// are read, the data file
// is loaded and walked record by record. Every qvExFull of a run becomes one severity-4
// message (HandleErrors) and a result of 0; a completion message (29236 or 29237) closes
// every run.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvstring.h"
#include "lib/formsvc/agent/kivoagent.h"
#include "lib/formsvc/configuration/config_model.h"
#include "lib/formsvc/data/data_model.h"
#include "lib/xmldata/import_settings.h"
#include "lib/xmldata/plugin/import_paths.h"
#include "lib/xmldata/plugin/line_delivery.h"
#include "lib/xmldata/plugin/translation_spool.h"

class qvXMLToDat : public KivoAgent {
 public:
  qvXMLToDat();
  ~qvXMLToDat() override;
  qvXMLToDat(const qvXMLToDat&) = delete;
  qvXMLToDat& operator=(const qvXMLToDat&) = delete;

  // The runs below are the import's entry points; Execute does nothing.
  CompletionCode Execute(int argc, char** const argv) override;
  // The import's configuration layout, with every setting it reads empty (import_builtin.cpp).
  const qvString& getDefaultConfigurationString() override;

  // 1 translated, 0 failed (the messages say why).
  int TranslateXMLToDat(int argc, char** argv);
  int TranslateXMLToStream(int argc, char** argv);
  // 1 a line or piece delivered, 3 the end, 0 no translation; a buffer that cannot take the
  // next character raises 29239.
  int GetXMLTransStr(char* buffer, unsigned int size);
  // The kept messages (message_readback.h).
  uint32_t GetXMLTransError(int index, unsigned int* id, unsigned int* severity, unsigned int* length,
                            char* dateTime, char* text);
  // One severity-4 message of the error through the messenger (after the usage text when
  // the error is a missing data model and a usage text is set).
  void HandleErrors(qvExFull& error);

  void Banner(const qvString& text) { settings_.Banner(text); }
  void Usage(const qvString& text) { settings_.Usage(text); }
  // The response file setting; the import writes none itself.
  const qvString& RSPFile() const { return rspFile_.Length() ? rspFile_ : settings_.RSPFile(); }
  const qvXMLImportSettings& settings() const { return settings_; }

 private:
  // A host that set up no environment (the print agent) gets the plain one, kept for the
  // rest of the process, so that message texts and file services work.
  static void InstallEnvironment();
  // Reads the settings (a bad one raises before any data is read) and loads the data file
  // that the settings under config.quillex.common name, with the stylesheet and loader
  // options there; 29228 when that gives no data model.
  KivoDataModel LoadDataModel(KivoConfigurationModel& config);
  // The translation of data into out.
  void Translate(qvStreamFile* out, const KivoDataModel& data);
  // The merge with the import's path check and without the working directory.
  KivoConfigurationModel MergeConfiguration(int argc, char** argv, const qvString& root);
  void SendMessage(uint16_t id, const qvString& text, uint32_t severity);
  void SendBanner();
  void SendCompletion(int result);

  qvXMLImportSettings settings_;
  qvXMLImportPaths paths_;
  // The data file, open while a record-by-record load reads it.
  std::unique_ptr<qvStreamFile> input_;
  std::unique_ptr<qvXMLTranslationSpool> spool_;
  std::unique_ptr<qvCharConverter> lineConverter_;
  qvXMLLineDelivery delivery_;
  qvMessageHandler* memoryHandler_ = nullptr;  // the messenger's, not owned
  qvString rspFile_;
  // The host's own arguments (host.form, host.prefix, host.terminator, host.newfield,
  // host.varprefix, host.jobcards), taken out of the configuration's.
  struct HostArguments {
    qvString form;
    char16_t prefix = 0, terminator = 0, fieldChar = 0, varPrefix = 0;
    bool jobCards = true;
  };
  HostArguments host_;
  int succeeded_ = 0;
  int merging_ = 0;
};
