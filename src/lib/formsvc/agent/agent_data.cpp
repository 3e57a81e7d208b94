// The agent's data model: the data file that a configuration section names, loaded by the
// storage service's model loader under the section's "data" settings.
#include "lib/core/qvexception.h"
#include "lib/formsvc/agent/agent_setting.h"
#include "lib/formsvc/agent/kivoagent.h"
#include "lib/formsvc/configuration/config_model.h"
#include "lib/formsvc/data/data_factory.h"
#include "lib/formsvc/data/data_model.h"
#include "lib/formsvc/storage/xml_storage.h"

KivoDataModel KivoAgent::getDataModel() { return KivoDataModel::getDataModel(appModel_, 0); }

KivoDataModel KivoAgent::loadDataModel(const KivoNode& section) {
  if (!section.isNull()) {
    const qvString path = KivoAgentSoleText(KivoAgentChild(KivoAgentChild(section, qvString(u"data")), qvString(u"uri")));
    if (!path.IsNull() && !path.IsEmpty()) {
      // Checked before anything is opened: the name may come from job data.
      log_.checkPath(path);
      const qvFileId file(path);
      if (file.Exists()) setDataFile(file);
    }
  }
  if (!dataStream_) return KivoDataModel();

  KivoDataModelFactory factory(getMessenger());
  factory.attributesAreValues(0);
  appModel_.addFactory(factory);
  KivoXMLStorage storage;
  if (log_.pathCheck()) storage.setPathCheck(log_.pathCheck());
  // The loader reads the section's data settings (stylesheet, record, flatten, start node,
  // excluded namespaces, attributes, incremental load) and loads the open stream.
  if (!section.isNull()) storage.KivoModelLoader(appModel_, section, *dataStream_);
  // A stream the host set without a data.uri: loaded under the factory options the loader
  // gave it.
  if (getDataModel().isNull()) storage.loadModel(appModel_, *dataStream_, qvString(u""), qvString(u""));
  return getDataModel();
}
