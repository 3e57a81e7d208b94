// kivoagent_probe [--argv0=PATH] [--root=PATH] [--send=N] -- ARGS...
//
// Runs the test agent's merge over argument 0 (the probe's own path unless given) and ARGS
// from the root section (the import's unless given), then prints
//
//   the merged configuration document, or "no configuration"
//   "errors:" and the ids of the agent's error list
//   "raised:" and the id of the error the merge raised, when it raised one
//   "completion:" and the completion code, after N messages of each severity (information,
//   warning, fatal error), each text holding line breaks, went to the messenger
//
// Exit status 0, or 2 for a command line the probe does not understand.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/forms/kivomessaging.h"
#include "lib/formsvc/agent/testing/import_test_agent.h"
#include "lib/platform/environment.h"

namespace {

int probeUsage() {
  std::fputs("usage: kivoagent_probe [--argv0=PATH] [--root=PATH] [--send=N] -- ARGS...\n", stderr);
  return 2;
}

const char* probeOption(const char* arg, const char* name) {
  const size_t n = std::strlen(name);
  return std::strncmp(arg, name, n) == 0 ? arg + n : nullptr;
}

void probeRun(std::vector<char*>& arguments, const std::string& root, long send) {
  KivoImportTestAgent agent;
  uint32_t raised = 0;
  try {
    agent.mergeCommandLine(static_cast<int>(arguments.size() - 1), arguments.data(), qvString(root.c_str(), nullptr));
  } catch (qvExFull& error) {
    error.Resolve();
    raised = error.FirstResId();
  }
  const KivoConfigurationModel config = agent.getConfigModel();
  std::printf("%s\n", config.isNull() ? "no configuration" : KivoConfigurationText(config).c_str());
  std::printf("errors:");
  for (const qvExFull& e : agent.getErrorList()) {
    qvExFull copy(e);
    copy.Resolve();
    std::printf(" %u", static_cast<unsigned>(copy.FirstResId()));
  }
  std::printf("\n");
  if (raised) std::printf("raised: %u\n", static_cast<unsigned>(raised));

  static const qvMessage::qvMessageSeverity kSeverities[] = {qvMessage::kInformation, qvMessage::kWarning,
                                                             qvMessage::kFatalError};
  for (long n = 1; n <= send; ++n) {
    for (const qvMessage::qvMessageSeverity severity : kSeverities) {
      const std::string text = "probe message " + std::to_string(n) + "\nsecond line\r\nthird\tline";
      qvMessage message(29234, qvString(text.c_str(), nullptr), severity, nullptr, nullptr);
      agent.getMessenger().sendMessage(message);
    }
  }
  std::printf("completion: %d\n", static_cast<int>(KivoImportTestAgent::getCompletionStatus(agent.getMessenger())));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string argument0 = argc > 0 ? argv[0] : "kivoagent_probe";
  std::string root = static_cast<const char*>(KivoImportTestAgent::importRoot());
  long send = 0;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (const char* v = probeOption(argv[i], "--argv0=")) {
      argument0 = v;
    } else if (const char* r = probeOption(argv[i], "--root=")) {
      root = r;
    } else if (const char* s = probeOption(argv[i], "--send=")) {
      char* end = nullptr;
      send = std::strtol(s, &end, 10);
      if (!*s || *end || send < 0 || send > 100000) return probeUsage();
    } else {
      return probeUsage();
    }
  }
  if (i == argc) return probeUsage();
  std::vector<char*> arguments{argument0.data()};
  for (++i; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);

  // The environment a host program runs under: the text log names its executable. The
  // agent and its handlers are gone before it is.
  qvTestEnv environment;
  qvEnvironment::Default(&environment);
  probeRun(arguments, root, send);
  qvEnvironment::Default(nullptr);
  return 0;
}
