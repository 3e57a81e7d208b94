// What the merge tests share: agents with a chosen built-in text, a merge run over an
// argument vector, and settings read back from the merged configuration.
#pragma once

#include <string>
#include <vector>

#include "lib/forms/tests/raised.h"
#include "lib/formsvc/agent/testing/import_test_agent.h"
#include "lib/formsvc/agent/tests/agent_fixture.h"
#include "lib/formsvc/configuration/config_nodes.h"

// The test agent with a built-in text of the test's choosing; an empty one means none.
class ChosenTextAgent : public KivoImportTestAgent {
 public:
  explicit ChosenTextAgent(const std::string& text) : text_(agentQ(text)) {}
  const qvString& getDefaultConfigurationString() override { return text_; }

 private:
  qvString text_;
};

// The import's built-in text with one piece replaced.
inline std::string importTextWith(const std::string& from, const std::string& to) {
  KivoImportTestAgent agent;
  std::string text = agentText(agent.getDefaultConfigurationString());
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// mergeCommandLine over argument 0 and the arguments; what it raised.
inline KivoRaised agentMerge(KivoImportTestAgent& agent, const std::string& argument0,
                             const std::vector<std::string>& arguments,
                             const qvString& root = KivoImportTestAgent::importRoot()) {
  std::vector<std::string> all{argument0};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  return kivoRaised([&] { agent.mergeCommandLine(static_cast<int>(all.size()), argv.data(), root); });
}

// The text of the value at a path of the merged configuration; "<none>" when the path
// finds nothing, "<no model>" without a configuration.
inline std::string agentSetting(KivoImportTestAgent& agent, const std::string& path) {
  const KivoConfigurationModel model = agent.getConfigModel();
  if (model.isNull()) return "<no model>";
  const KivoNode node = model.resolve(agentQ(path));
  if (node.isNull()) return "<none>";
  if (!node.IsDerivedFrom(KivoConfigurationValueImpl::kTypeId)) return "<key>";
  return agentText(KivoConfigurationValue(node).getValue());
}

// The ids of the agent's error list, in order.
inline std::vector<uint16_t> agentErrorIds(const KivoAgent& agent) {
  std::vector<uint16_t> ids;
  for (const qvExFull& e : agent.getErrorList()) {
    qvExFull copy(e);
    copy.Resolve();
    ids.push_back(copy.FirstResId());
  }
  return ids;
}

// The ids and severities of what the agent's store holds, one "id/severity" each.
inline std::vector<std::string> agentStored(KivoImportTestAgent& agent) {
  std::vector<std::string> out;
  qvMessageHandler* store = agent.getMemoryMessageHandler();
  if (!store) return out;
  for (uint32_t i = 1; i <= store->size(); ++i) {
    qvMessage& m = (*store)[i];
    const qvMessageData* entry = m[m.count()];
    out.push_back(std::to_string(entry->getId()) + "/" + std::to_string(entry->getSeverity()));
  }
  return out;
}

inline const char* kKciCommonOnly = "<kivo><config><quillex><common/></quillex></config></kivo>";

// A kci that gives the import's data.record a value.
inline std::string kciWithRecord(const std::string& record) {
  return "<kivo><config><quillex><common><data><record>" + record + "</record></data></common></quillex></config></kivo>";
}
