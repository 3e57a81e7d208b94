// The agent's data model: the data file that a configuration section names, loaded by the
// storage service's model loader under the section's "data" settings.
#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/proto.h"
#include "lib/forms/text_node.h"
#include "lib/formsvc/agent/kivoagent.h"
#include "lib/formsvc/configuration/config_model.h"
#include "lib/formsvc/data/data_factory.h"
#include "lib/formsvc/data/data_model.h"
#include "lib/formsvc/storage/xml_storage.h"

namespace {

// The child `name` of `node`, or, when the node holds none itself, of the prototypes it
// uses by reference: such a section holds only what it overrides.
KivoNode agentChildOrPrototypes(const KivoNode& node, const qvString& name) {
  KivoNode at = node;
  for (int hops = 0; !at.isNull() && hops < 64; ++hops) {
    const KivoNode child = at.resolve(name);
    if (!child.isNull()) return child;
    if (!at.IsDerivedFrom(KivoProtoableNodeImpl::kTypeId)) break;
    const KivoProtoableNode user(at);
    if (!user.hasByRefProto()) break;
    at = user.getByRefProto();
  }
  return KivoNode();
}

// The text of a value with exactly one child that is text; the null text otherwise.
qvString agentSoleText(const KivoNode& value) {
  qvString text;
  text.SetNull(1);
  if (value.isNull()) return text;
  const KivoNodeList children = value.getNodes();
  if (children.length() != 1) return text;
  const KivoNode child = children.item(1);
  if (!child.isNull() && child.IsDerivedFrom(KivoTextNodeImpl::kTypeId)) text = KivoTextNode(child).getValue();
  return text;
}

}  // namespace

KivoDataModel KivoAgent::getDataModel() { return KivoDataModel::getDataModel(appModel_, 0); }

KivoDataModel KivoAgent::loadDataModel(const KivoNode& section) {
  if (!section.isNull()) {
    const qvString path = agentSoleText(agentChildOrPrototypes(agentChildOrPrototypes(section, qvString(u"data")),
                                                               qvString(u"uri")));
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
