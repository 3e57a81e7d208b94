/*
 * Drives one data load through the agent and flattens the result into text lines. The merged
 * configuration's root section becomes the app model's context; the storage service loads from
 * that section, and a window then steps over the records. Errors caught on the way and ordinary
 * messages meet in the same messenger, so the completion code is read from it on both paths.
 */
#include "lib/formsvc/agent/testing/import_test_agent.h"

#include "lib/core/qvexception.h"
#include "lib/forms/app_model.h"
#include "lib/forms/kivonodelist.h"
#include "lib/formsvc/data/data_factory.h"
#include "lib/formsvc/data/data_nodes.h"
#include "lib/formsvc/data/data_window.h"
#include "lib/platform/memory_stream.h"

extern const char16_t kKivoImportBuiltinText[];

namespace {

// The import's error for a load that made no data model.
constexpr uint16_t kImportNoDataModel = 29228;

std::string agentUtf8(const qvString& s) {
  // The returned array belongs to the caller, so the unique_ptr frees it; a null result becomes an
  // empty string.
  std::unique_ptr<char[]> bytes(s.GetAllocdChar(qvString(u"UTF-8")));
  return bytes ? std::string(bytes.get()) : std::string();
}

std::string recordLine(const KivoDataGroup& record) {
  std::string line = agentUtf8(record.getName());
  const KivoNodeList children = record.getNodes();
  for (unsigned i = 1; i <= children.length(); ++i) {
    const KivoNode child = children.item(i);
    // Only direct data values count. A record "r" holding the value "a", a nested group and the
    // value "b" gives "r|a|b".
    if (child.isNull() || !child.IsDerivedFrom(KivoDataValueImpl::kTypeId)) continue;
    line += '|';
    line += agentUtf8(KivoDataValue(child).getValue());
  }
  return line;
}

}  // namespace

KivoImportTestAgent::~KivoImportTestAgent() = default;

const qvString& KivoImportTestAgent::importRoot() {
  static const qvThreadSafeString root(u"config.quillex.common");
  return root;
}

const qvString& KivoImportTestAgent::getDefaultConfigurationString() {
  static const qvThreadSafeString text(kKivoImportBuiltinText);
  return text;
}

KivoAgent::CompletionCode KivoImportTestAgent::Execute(int argc, char** const argv) {
  // Cleared first, so that a run that fails early doesn't show the records or error id of the one
  // before.
  records_.clear();
  failure_ = 0;
  try {
    KivoConfigurationModel config = mergeCommandLine(argc, argv, importRoot());
    KivoAppModel app = getAppModel();
    app.setContext(config.resolve(importRoot()));
    const KivoNode common = app.getContext();
    KivoDataModelFactory factory(getMessenger());
    app.addFactory(factory);
    storage_ = std::make_unique<KivoXMLStorage>();
    if (getPathCheck()) storage_->setPathCheck(getPathCheck());
    input_ = std::make_unique<qvStreamFile>();
    storage_->KivoModelLoader(app, common, *input_);
    KivoDataModel data = KivoDataModel::getDataModel(app, 0);
    // Raised inside the try, so a missing data model takes the same path as any other load error:
    // failure_ becomes 29228 and a fatal message is sent.
    if (data.isNull()) QvExThrow(kImportNoDataModel);
    // The window advances one record a step, and record(0) is the current one; the loop ends once
    // the window is no longer defined.
    for (KivoDataWindow window = data.getDataWindow(); window.isDefined(); window.moveCurrentRecord(1))
      records_.push_back(recordLine(window.record(0)));
  } catch (qvExFull& error) {
    error.Resolve();
    failure_ = error.FirstResId();
    qvMessage message(error, qvMessage::kFatalError, nullptr, nullptr);
    getMessenger().sendMessage(message);
  }
  return getCompletionStatus(getMessenger());
}

std::string KivoConfigurationText(const KivoConfigurationModel& model) {
  // A null model has no node to take the DOM peer from, so it yields empty text.
  if (model.isNull()) return std::string();
  const qvDomNode element = model.nodeImpl()->getDomPeer();
  qvMemoryStreamFile out;
  element.getOwnerDocument().saveAs(out, element, qvDomDocument::kPretty);
  return agentUtf8(out.toString());
}
