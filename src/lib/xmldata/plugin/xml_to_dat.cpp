// The import agent's two runs, its error handling and the messages they send.
#include "lib/xmldata/plugin/xml_to_dat.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/forms/kivo.h"
#include "lib/formsvc/agent/agent_ids.h"
#include "lib/formsvc/agent/message_handlers.h"
#include "lib/formsvc/configuration/config_nodes.h"
#include "lib/formsvc/data/data_factory.h"
#include "lib/formsvc/storage/xml_storage.h"
#include "lib/platform/environment.h"
#include "lib/platform/fileid.h"
#include "lib/xmldata/plugin/message_readback.h"
#include "lib/xmldata/plugin/output_file.h"
#include "lib/xmldata/plugin/xmltrans_ids.h"
#include "lib/xmldata/xml_to_dat_walk.h"
#include "lib/xmldata/xmldata_ids.h"

namespace {

const char16_t kFileRoot[] = u"kivo.config.quillex.common";
const char16_t kMemoryRoot[] = u"config.quillex.common";
const char16_t kContextPath[] = u"config.quillex.common";
const char16_t kResponsePath[] = u"config.quillex.rsp.uri";

// The host's own arguments, "host.NAME=VALUE", which are no configuration settings: the
// form it prints and the characters its data reader has in force.
constexpr char kHostArgument[] = "host.";

// The first character of an argument's value; 0 for an empty value.
char16_t FirstChar(const char* value) {
  const qvString text(value, nullptr);
  return text.IsEmpty() ? char16_t{0} : text[0];
}

// The text of the setting at path, or an empty text when the configuration has none.
qvString SettingText(KivoConfigurationModel& config, const char16_t* path) {
  if (config.isNull()) return qvString();
  KivoNode node = config.resolve(qvString(path));
  if (node.isNull()) return qvString();
  return KivoConfigurationValue(node).getValue();
}

}  // namespace

qvXMLToDat::qvXMLToDat() = default;

// The documents loaded from the data file go before its stream does.
qvXMLToDat::~qvXMLToDat() {
  delivery_.Reset(nullptr, nullptr);
  try {
    reset();
  } catch (...) {
    // Nothing leaves a destructor; the members go all the same.
  }
}

KivoAgent::CompletionCode qvXMLToDat::Execute(int, char** const) { return CompletionCode{}; }

void qvXMLToDat::InstallEnvironment() {
  if (qvEnvironment::Default()) return;
  // Kept for the rest of the process: the libraries' static state refers to it.
  static qvTestEnv* environment = new qvTestEnv();
  qvEnvironment::Default(environment);
}

void qvXMLToDat::SendMessage(uint16_t id, const qvString& text, uint32_t severity) {
  qvMessage message(id, text, severity, nullptr, nullptr);
  getMessenger().sendMessage(message);
}

void qvXMLToDat::SendBanner() {
  if (settings_.Banner().Length() != 0) SendMessage(qvXMLTransMsg::kBanner, settings_.Banner(), qvMessage::kInformation);
}

void qvXMLToDat::SendCompletion(int result) {
  const uint16_t id = result ? qvXMLTransMsg::kCompleted : qvXMLTransMsg::kFailed;
  SendMessage(id, qvString(id), qvMessage::kInformation);
}

KivoConfigurationModel qvXMLToDat::MergeConfiguration(int argc, char** argv, const qvString& root) {
  // A kci planted in a job's directory is never read; the files the run may open are the
  // data file and stylesheet it was handed and those its own kci names.
  setSearchCurrentDirectory(0);
  paths_ = qvXMLImportPaths();
  paths_.AdmitArguments(argc, argv);
  if (argc > 0 && argv && argv[0]) {
    qvFileId kci(qvString(argv[0], nullptr));
    kci.Extension(qvString(u"kci"));
    paths_.AdmitConfigurationFile(kci.UserName());
  }
  setPathCheck(paths_.Check());
  // The host's arguments are taken out: the rest are settings of the configuration.
  host_ = HostArguments{};
  std::vector<char*> settings;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    if (i == 0 || !a || std::strncmp(a, kHostArgument, sizeof kHostArgument - 1) != 0) {
      settings.push_back(argv[i]);
      continue;
    }
    const char* name = a + sizeof kHostArgument - 1;
    const char* equals = std::strchr(name, '=');
    if (!equals) throw qvExFull(qvFormat(KivoAgentMsg::kBadArgument) << qvString(a, nullptr));
    const std::string key(name, equals);
    const char* value = equals + 1;
    if (key == "form") host_.form = qvString(value, nullptr);
    else if (key == "prefix") host_.prefix = FirstChar(value);
    else if (key == "terminator") host_.terminator = FirstChar(value);
    else if (key == "newfield") host_.fieldChar = FirstChar(value);
    else if (key == "varprefix") host_.varPrefix = FirstChar(value);
    else if (key == "jobcards") host_.jobCards = std::strcmp(value, "0") != 0;
    else throw qvExFull(qvFormat(KivoAgentMsg::kBadArgument) << qvString(a, nullptr));
  }
  settings.push_back(nullptr);
  return mergeCommandLine(static_cast<int>(settings.size()) - 1, settings.data(), root);
}

KivoDataModel qvXMLToDat::LoadDataModel(KivoConfigurationModel& config) {
  KivoDataModelFactory factory(getMessenger());
  KivoNode context = config.resolve(qvString(kContextPath));
  memoryHandler_ = getMemoryMessageHandler();
  settings_.Load([&config](const char* path) {
    KivoNode node = config.resolve(qvString(path, nullptr));
    return node.isNull() ? qvString() : KivoConfigurationValue(node).getValue();
  });
  settings_.hostForm(host_.form);
  settings_.hostReader(host_.prefix, host_.terminator, host_.fieldChar, host_.varPrefix);
  settings_.hostObeysJobCards(host_.jobCards);
  getAppModel().addFactory(factory);
  // The data is outside input: its own xml-stylesheet instruction is not run, and a kivo
  // instruction in it cannot turn that back on (the option is locked); the files the
  // loader opens pass the run's path check.
  KivoXMLStorage storage;
  storage.setOption(qvString(u"processXSL"), qvString(u"0"), 1);
  storage.setPathCheck(paths_.Check());
  input_ = std::make_unique<qvStreamFile>();
  if (!context.isNull()) storage.KivoModelLoader(getAppModel(), context, *input_);
  KivoDataModel data = KivoDataModel::getDataModel(getAppModel(), 0);
  if (data.isNull()) QvExThrow(qvXMLTransMsg::kNoDataModel);
  return data;
}

void qvXMLToDat::Translate(qvStreamFile* out, const KivoDataModel& data) {
  qvXMLToDatWalker walker(settings_);
  walker.warnings([this](uint16_t id, const qvString& text) { SendMessage(id, text, qvMessage::kWarning); });
  walker.Translate(out, data);
  // The record the walk chose is told to the host, which logs it.
  if (!walker.recordTaken().IsNull()) {
    qvFormatPos text(qvXMLDataMsg::kRecordTaken);
    text << walker.recordParent() << walker.recordTaken();
    SendMessage(qvXMLDataMsg::kRecordTaken, text.GetString(), qvMessage::kInformation);
  }
}

int qvXMLToDat::TranslateXMLToDat(int argc, char** argv) {
  InstallEnvironment();
  int result = 0;
  try {
    merging_ = 1;
    Kivo::init();
    SendBanner();
    KivoConfigurationModel config = MergeConfiguration(argc, argv, qvString(kFileRoot));
    merging_ = 0;
    KivoDataModel data = LoadDataModel(config);
    const qvXMLTranslateTo translate = [&](qvStreamFile& out) { Translate(&out, data); };
    if (settings_.outputFile().Length() != 0) qvXMLWriteOutputFile(settings_.outputFile(), translate);
    else qvXMLWriteStandardOutput(translate);
    result = 1;
  } catch (qvExFull& error) {
    merging_ = 0;
    HandleErrors(error);
  }
  SendCompletion(result);
  return result;
}

int qvXMLToDat::TranslateXMLToStream(int argc, char** argv) {
  InstallEnvironment();
  succeeded_ = 0;
  delivery_.Reset(nullptr, nullptr);
  spool_.reset();
  int result = 0;
  try {
    Kivo::init();
    SendBanner();
    KivoConfigurationModel config = MergeConfiguration(argc, argv, qvString(kMemoryRoot));
    KivoDataModel data = LoadDataModel(config);
    // The whole translation is written before the host reads its first line: a record
    // that fails late fails the run with nothing handed out.
    spool_ = std::make_unique<qvXMLTranslationSpool>();
    Translate(&spool_->Stream(), data);
    spool_->Finish();
    // Lines go out in the bytes they were written in; the converter only tells where a
    // character of that code page begins.
    lineConverter_.reset(qvCharConverter::Default()->Clone(settings_.converterName()));
    delivery_.Reset(spool_.get(), lineConverter_.get());
    result = 1;
  } catch (qvExFull& error) {
    // A merge that failed before the host's "log.to=memory" was applied leaves the
    // messenger no store (the built-in log goes nowhere): one is added, and the messages
    // kept so far are replayed into it, so that the host reads why instead of nothing.
    if (!getMemoryMessageHandler() && !qvXMLFindStore(getMessenger()))
      getMessenger().addHandler(new qvMessageHandlerStore(), qvString(u""));
    // The temporary file goes before the failure is told.
    delivery_.Reset(nullptr, nullptr);
    spool_.reset();
    HandleErrors(error);
  }
  SendCompletion(result);
  succeeded_ = result;
  return result;
}

int qvXMLToDat::GetXMLTransStr(char* buffer, unsigned int size) {
  if (!succeeded_ || !spool_) return 0;
  return delivery_.Next(buffer, size);
}

uint32_t qvXMLToDat::GetXMLTransError(int index, unsigned int* id, unsigned int* severity, unsigned int* length,
                                      char* dateTime, char* text) {
  return qvXMLReadMessage(getMessenger(), memoryHandler_, index, id, severity, length, dateTime, text);
}

void qvXMLToDat::HandleErrors(qvExFull& error) {
  std::unique_ptr<qvString> joined(error.String());
  qvString text = joined ? *joined : qvString();
  const uint16_t first = error.FirstResId();
  unsigned position = 0;
  const qvString noData(qvXMLTransMsg::kNoDataModel);
  if (settings_.Usage().Length() != 0 && noData.Length() != 0 && text.FindCase(noData, position, 0)) {
    text += qvString(u"\n");
    text += settings_.Usage();
  }
  // The messenger always exists; standard error, never standard output, takes the banner
  // (the host's output may be standard output).
  KivoConfigurationModel config = getConfigModel();
  const qvString response = SettingText(config, kResponsePath);
  if (response.Length() != 0) rspFile_ = response;
  if (merging_ && settings_.Banner().Length() != 0)
    std::fprintf(stderr, "%s\n\n", static_cast<const char*>(settings_.Banner()));
  // A merge that failed before the load left the messenger a store of its own: the host
  // still reads why.
  if (!memoryHandler_) memoryHandler_ = getMemoryMessageHandler();
  if (!memoryHandler_) memoryHandler_ = qvXMLFindStore(getMessenger());
  SendMessage(first ? first : qvXMLTransMsg::kUnexpected, text, qvMessage::kFatalError);
}
