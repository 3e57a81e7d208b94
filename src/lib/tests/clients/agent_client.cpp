// A client of the forms agent base that includes its umbrella header alone; the services
// the agent uses come with it.
#include "lib/formsvc/agent/libkivoagent.h"

namespace {

// The smallest agent: it runs nothing and answers what its messenger was sent.
class ClientAgent : public KivoAgent {
 public:
  CompletionCode Execute(int, char** const) override { return getCompletionStatus(getMessenger()); }
};

}  // namespace

int AgentClientNames() {
  ClientAgent agent;
  const KivoDataModelFactory data;
  const KivoConfigurationModel configuration;
  const KivoXMLStorage storage;
  const qvEnvironment* environment = qvEnvironment::Default();
  return static_cast<int>(agent.Execute(0, nullptr)) + (environment != nullptr) +
         static_cast<int>(sizeof data + sizeof configuration + sizeof storage);
}
