// The argument vector of an agent: the input split at NUL bytes into arguments after
// argument 0. The settings whose names are "log.to", "log.uri" and "log.mode" open a new
// "log" section (at "to") of one section read by the log set-up, with a path check that
// refuses every file, so nothing is created; then the handlers and the default are made.
// Only the agent's own numbered errors may leave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/dom/qvdom.h"
#include "lib/formsvc/agent/agent_args.h"
#include "lib/formsvc/agent/agent_ids.h"
#include "lib/formsvc/agent/agent_log.h"
#include "lib/formsvc/agent/testing/log_test_model.h"

namespace {

void fuzzAppend(qvDomDocument& doc, qvDomElement& parent, const qvString& name, const qvString& text) {
  qvDomElement e = doc.createElementNS(qvString(u""), name);
  e.appendChild(doc.createTextNode(text));
  parent.appendChild(e);
}

int fuzzAllowed(qvExFull& e) {
  e.Resolve();
  switch (e.FirstResId()) {
    case KivoAgentMsg::kLogWithoutTo:
    case KivoAgentMsg::kLogWithoutUri:
    case KivoAgentMsg::kPathRefused:
    case KivoAgentMsg::kBadValue: return 1;
    default: return 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> parts(1, "agent");
  parts.emplace_back();
  for (size_t i = 0; i < size; ++i) {
    if (data[i]) {
      parts.back().push_back(static_cast<char>(data[i]));
    } else {
      parts.emplace_back();
    }
  }
  std::vector<const char*> argv;
  for (const std::string& p : parts) argv.push_back(p.c_str());
  try {
    const std::vector<KivoAgentArgument> args = KivoReadAgentArguments(static_cast<int>(argv.size()), argv.data());
    qvDomDocument doc = qvDomDocument::createDocument();
    qvDomElement common = doc.createElementNS(qvString(u""), qvString(u"common"));
    doc.appendChild(common);
    qvDomElement log;
    for (const KivoAgentArgument& a : args) {
      if (a.kind != KivoAgentArgument::kSetting) continue;
      if (a.name.Equals(u"log.to")) {
        log = doc.createElementNS(qvString(u""), qvString(u"log"));
        common.appendChild(log);
      }
      if (log.isNull()) continue;
      if (a.name.Equals(u"log.to") || a.name.Equals(u"log.uri") || a.name.Equals(u"log.mode"))
        fuzzAppend(doc, log, a.name.Substring(4, a.name.Length() - 4), a.value);
    }
    KivoModel model = KivoLoadLogTestModel(doc);
    KivoAgentLog agentLog{qvMessenger()};
    agentLog.setPathCheck([](const qvString&) { return 0; });
    std::vector<qvExFull> errors;
    try {
      agentLog.initializeLog(model.getNodes().item(1), errors);
    } catch (qvExFull& e) {
      if (!fuzzAllowed(e)) std::abort();
    }
    agentLog.initOutput();
    agentLog.initDefaultOutput();
    if (agentLog.logKind() != KivoAgentLog::kNone && agentLog.messenger().enumerateHandlers().Count() == 0) std::abort();
  } catch (qvExFull& e) {
    if (!fuzzAllowed(e)) std::abort();
  }
  return 0;
}
