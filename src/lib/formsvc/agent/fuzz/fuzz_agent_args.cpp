// The argument vector of an agent: the input split at NUL bytes into arguments after
// argument 0, merged by the test agent (the XML data import's built-in text) over a fixed
// kci given as its configuration stream. The host's path check refuses every file, so
// nothing is opened or created ("-config" files and log files are refused). Only the
// numbered errors of the forms libraries and the agent may leave, and the merge must leave
// the messenger a handler unless the configuration's log asks for none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/forms/kivonodelist.h"
#include "lib/formsvc/agent/testing/import_test_agent.h"
#include "lib/formsvc/configuration/config_nodes.h"

namespace {

const char kFuzzKci[] =
    "<kivo><config><quillex><common><data><record>invoice</record></data>"
    "<log><to>memory</to></log></common><codepage>UTF-8</codepage></quillex></config></kivo>";

// The forms object model, configuration and agent messages (SOM syntax 0x7200 on).
int fuzzAllowed(qvExFull& e) {
  e.Resolve();
  const uint16_t id = e.FirstResId();
  return id >= 0x7200 && id <= 29245;
}

// Whether some "log" of the root section goes nowhere.
int fuzzAsksForNoLog(KivoImportTestAgent& agent) {
  const KivoConfigurationModel config = agent.getConfigModel();
  if (config.isNull()) return 0;
  const KivoNodeList logs = config.resolveAll(qvString(u"config.quillex.common.log[*]"));
  for (unsigned i = 1; i <= logs.length(); ++i) {
    const KivoNode to = logs.item(i).resolve(qvString(u"to"));
    if (!to.isNull() && to.IsDerivedFrom(KivoConfigurationValueImpl::kTypeId) &&
        KivoConfigurationValue(to).getValue().Equals(u"null"))
      return 1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> parts(1, "/nonexistent/qvxmltrans");
  parts.emplace_back();
  for (size_t i = 0; i < size; ++i) {
    if (data[i]) {
      parts.back().push_back(static_cast<char>(data[i]));
    } else {
      parts.emplace_back();
    }
  }
  std::vector<char*> argv;
  for (std::string& p : parts) argv.push_back(p.data());
  argv.push_back(nullptr);

  KivoImportTestAgent agent;
  agent.setPathCheck([](const qvString&) { return 0; });
  agent.setConfigurationFile(kFuzzKci, static_cast<unsigned>(std::strlen(kFuzzKci)));
  try {
    agent.mergeCommandLine(static_cast<int>(parts.size()), argv.data(), KivoImportTestAgent::importRoot());
  } catch (qvExFull& e) {
    if (!fuzzAllowed(e)) std::abort();
  }
  if (agent.getMessenger().enumerateHandlers().Count() == 0 && !fuzzAsksForNoLog(agent)) std::abort();
  return 0;
}
