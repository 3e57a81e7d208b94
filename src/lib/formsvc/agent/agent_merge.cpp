// mergeCommandLine: the agent's configuration built in layers (see kivoagent.h), its
// settings applied and its log handlers made.
//
//   built-in text      loaded into the application model; its errors kept
//   default file       a stream set beforehand (its errors not kept, as the host chose it)
//                      or the program's kci found by the search (its errors kept)
//   "-config" files    each checked by the host's path check, found as given or beside the
//                      place the search looked last; 29231 when missing, 29230 when it
//                      holds no configuration
//   settings           NAME=VALUE from the root section, each error handed to the
//                      messaging table of the root section (dropped, sent or raised)
//   log                the root section's "log" sections read, the handlers made, a store
//                      in memory when nothing else was attached, the error list sent
//
// A layer goes straight into the application model while there is no configuration yet;
// later layers are loaded into an application model of their own and merged over it.
// Each load has a storage of its own, so options that one file's "kivo" instruction sets
// cannot change how the next file is read.
#include <memory>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivo.h"
#include "lib/forms/proto.h"
#include "lib/formsvc/agent/agent_args.h"
#include "lib/formsvc/agent/agent_builtin.h"
#include "lib/formsvc/agent/agent_ids.h"
#include "lib/formsvc/agent/agent_search.h"
#include "lib/formsvc/agent/kivoagent.h"
#include "lib/formsvc/configuration/config_model.h"
#include "lib/formsvc/storage/xml_storage.h"
#include "lib/platform/memory_stream.h"

namespace {

int agentUsesPrototypes(const KivoNode& node) {
  return !node.isNull() && node.IsDerivedFrom(KivoProtoableNodeImpl::kTypeId);
}

// A node that a setting created below a section that uses its prototype by reference holds
// only what the setting gave it. Linked to the prototype's child of its class, it still
// answers every other setting of that prototype (a "data" made for "data.uri" keeps the
// prototype's record, flatten and stylesheet). Nodes that already have a link, or name a
// prototype of their own, stay as they are.
void agentLinkCreatedNodes(const KivoNode& root, const KivoNode& made) {
  std::vector<KivoNode> chain;
  KivoNode at = made;
  for (; !at.isNull() && at != root; at = at.getParent()) chain.push_back(at);
  if (at.isNull()) return;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const KivoNode parent = it->getParent();
    if (!agentUsesPrototypes(*it) || !agentUsesPrototypes(parent)) continue;
    const KivoProtoableNode user(*it);
    const KivoProtoableNode owner(parent);
    if (user.hasByRefProto() || !owner.hasByRefProto() || user.isPropertySpecified(Kivo::useTag(), 0, 1)) continue;
    const KivoNode counterpart = owner.getByRefProto().nodeImpl()->getChildByType(it->getClassName());
    if (agentUsesPrototypes(counterpart)) user.addByRefProto(KivoProtoableNode(counterpart), 1);
  }
}

// One configuration text as the UTF-8 bytes its declaration names.
struct AgentTextBytes {
  explicit AgentTextBytes(const qvString& text) : bytes(text.GetAllocdChar(qvString(u"UTF-8"))) {}
  uint32_t length() const { return bytes ? static_cast<uint32_t>(std::char_traits<char>::length(bytes.get())) : 0; }
  std::unique_ptr<char[]> bytes;
};

}  // namespace

KivoConfigurationModel KivoAgent::getConfigModel() { return KivoConfigurationModel::getConfigurationModel(appModel_); }

void KivoAgent::loadLayer(KivoConfigurationModel& current, const KivoConfigurationModelFactory& factory,
                          qvStreamFile& stream, int keepErrors, int noneRaises) {
  KivoXMLStorage storage;
  if (log_.pathCheck()) storage.setPathCheck(log_.pathCheck());
  if (current.isNull()) {
    storage.loadModel(appModel_, stream, qvString(u""), qvString(u""));
    current = getConfigModel();
    if (keepErrors) addErrList(current);
    return;
  }
  KivoAppModel layerModel;
  layerModel.addFactory(factory);
  storage.loadModel(layerModel, stream, qvString(u""), qvString(u""));
  KivoConfigurationModel layer = KivoConfigurationModel::getConfigurationModel(layerModel);
  if (layer.isNull()) {
    if (noneRaises) QvExThrow(KivoAgentMsg::kNoConfiguration);
    return;
  }
  if (keepErrors) addErrList(layer);
  current.mergeModel(layer);
}

void KivoAgent::loadConfigFile(KivoConfigurationModel& current, const KivoConfigurationModelFactory& factory,
                               const qvString& name, const KivoConfigSearch& search) {
  const qvFileId file = KivoFindConfigFile(name, search);
  log_.checkPath(qvString(file));
  setConfigurationFile(file);
  if (configStream_) loadLayer(current, factory, *configStream_, 1, 1);
}

void KivoAgent::applySetting(const KivoNode& root, const KivoAgentArgument& argument) {
  if (argument.kind == KivoAgentArgument::kBad) throw qvExFull(qvFormat(KivoAgentMsg::kBadArgument) << argument.text);
  if (root.isNull()) return;
  const KivoNode found = root.resolve(argument.name);
  if (found.isNull()) {
    agentLinkCreatedNodes(root, root.assignNode(argument.name, argument.value, KivoNode::kCreateIfMissing));
    return;
  }
  if (!found.IsDerivedFrom(KivoConfigurationValueImpl::kTypeId))
    throw qvExFull(qvFormat(KivoAgentMsg::kBadArgument) << argument.name);
  const KivoNode parent = found.getParent();
  const KivoChildReln* relation = parent.isNull() ? nullptr : parent.nodeImpl()->getChildReln(found.getClassName());
  if (relation && relation->getOccurrence() == Kivo::zeroOrMore) {
    agentLinkCreatedNodes(root, root.assignNode(argument.name, argument.value, KivoNode::kCreateNew));
  } else {
    root.assignNode(argument.name, argument.value, KivoNode::kSet);
  }
}

void KivoAgent::mergeFailed(const qvString& rootPath, const qvExFull& first,
                            const std::vector<KivoAgentArgument>* pending) {
  // What can still be reported goes out; the first failure is what the host is told, but
  // a log set-up that fails here is the reason no log exists, so that one goes instead.
  auto finish = [this] {
    try {
      initOutput();
    } catch (const qvExFull&) {
      // initOutput has put the default handler in place; the merge's own failure follows.
    }
    initDefaultOutput();
    try {
      outputErrList();
    } catch (const qvExFull&) {
    }
  };
  KivoNode root;
  try {
    const KivoConfigurationModel config = getConfigModel();
    if (!config.isNull()) root = config.resolve(rootPath);
  } catch (const qvExFull&) {
    root = KivoNode();
  }
  // A file that failed before the settings were reached must not cost the host the log
  // the settings ask for ("log.to=memory" over a built-in "null"): what can still be
  // applied is, and its own errors are the first failure's consequences.
  if (pending && !log_.logDone()) {
    for (const KivoAgentArgument& argument : *pending) {
      if (argument.kind != KivoAgentArgument::kSetting) continue;
      try {
        applySetting(root, argument);
      } catch (const qvExFull&) {
      }
    }
  }
  if (!log_.logDone() && !root.isNull()) {
    try {
      initializeLog(root);
    } catch (const qvExFull& again) {
      finish();
      throw qvExFull(again);
    }
  }
  finish();
  throw qvExFull(first);
}

KivoConfigurationModel KivoAgent::mergeCommandLine(int argc, char** const argv, const qvString& rootPath) {
  Kivo::init();
  const KivoConfigurationModelFactory factory(getMessenger(), rootPath);
  appModel_.addFactory(factory);
  const std::vector<KivoAgentArgument> arguments = KivoReadAgentArguments(argc, argv);
  int settingsReached = 0;
  try {
    KivoConfigurationModel current;

    const qvString& builtIn = getDefaultConfigurationString();
    if (!builtIn.IsEmpty() && !builtIn.SharesImpl(KivoAgentBaseConfiguration())) {
      const AgentTextBytes text(builtIn);
      qvFixedMemoryStreamFile stream(text.bytes.get(), text.length());
      loadLayer(current, factory, stream, 1, 0);
    }

    KivoConfigSearch search;
    if (configStream_) {
      loadLayer(current, factory, *configStream_, 0, 0);
    } else if (argc > 0 && argv && argv[0]) {
      const char* program = argv[0];
      search = KivoFindDefaultConfiguration(qvString(program, static_cast<uint32_t>(std::char_traits<char>::length(program)), nullptr),
                                            searchCurrentDirectory_);
      if (!search.found.IsEmpty()) {
        setConfigurationFile(search.found);
        if (configStream_) loadLayer(current, factory, *configStream_, 1, 0);
      }
    }

    for (const KivoAgentArgument& argument : arguments)
      if (argument.kind == KivoAgentArgument::kConfigFile) loadConfigFile(current, factory, argument.text, search);

    KivoConfigurationModel config = getConfigModel();
    if (config.isNull()) QvExThrow(KivoAgentMsg::kNoConfiguration);
    const KivoNode root = config.resolve(rootPath);

    settingsReached = 1;
    for (const KivoAgentArgument& argument : arguments) {
      if (argument.kind == KivoAgentArgument::kConfigFile) continue;
      try {
        applySetting(root, argument);
      } catch (qvExFull& error) {
        getMessenger().checkMessaging(rootPath, config, error);
      }
    }

    if (!root.isNull()) initializeLog(root);
  } catch (const qvExFull& error) {
    mergeFailed(rootPath, error, settingsReached ? nullptr : &arguments);
  }

  try {
    initOutput();
  } catch (const qvExFull&) {
    initDefaultOutput();
    outputErrList();
    throw;
  }
  initDefaultOutput();
  outputErrList();
  return getConfigModel();
}
