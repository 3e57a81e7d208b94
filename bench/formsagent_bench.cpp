// The agent's message handlers: messages per second into the text log, the XML log (the
// file pair) and the in-memory store, 100,000 messages a pass, each with one entry made
// before the clock runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/formsvc/agent/message_handlers.h"

namespace {

constexpr int kAgentBenchMessages = 100000;

std::vector<qvMessage> agentBenchMessages() {
  std::vector<qvMessage> messages;
  messages.reserve(kAgentBenchMessages);
  for (int i = 0; i < kAgentBenchMessages; ++i)
    messages.emplace_back(29210u + static_cast<uint32_t>(i % 16), u"The value \"x\" is not one the option accepts.",
                          qvMessage::kWarning, nullptr, nullptr);
  return messages;
}

class AgentBenchDir {
 public:
  AgentBenchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "agentbench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~AgentBenchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  AgentBenchDir(const AgentBenchDir&) = delete;
  AgentBenchDir& operator=(const AgentBenchDir&) = delete;
  qvFileId file(const char* name) const { return qvFileId(qvString((path_ + "/" + name).c_str(), nullptr)); }

 private:
  std::string path_;
};

template <class MakeHandler>
void agentBenchSend(benchmark::State& state, MakeHandler make) {
  const std::vector<qvMessage> messages = agentBenchMessages();
  const AgentBenchDir dir;
  for (auto _ : state) {
    std::unique_ptr<qvMessageHandler> handler = make(dir);
    for (const qvMessage& m : messages) handler->sendMessage(m);
    handler.reset();
  }
  state.SetItemsProcessed(state.iterations() * kAgentBenchMessages);
}

void BM_AgentTextLog(benchmark::State& state) {
  agentBenchSend(state, [](const AgentBenchDir& dir) -> std::unique_ptr<qvMessageHandler> {
    // Update mode appends: each pass starts with no file.
    qvFileId file = dir.file("bench.log");
    if (file.Exists()) file.Delete(1);
    return std::make_unique<qvMessageHandlerOrbanel>(file);
  });
}
BENCHMARK(BM_AgentTextLog)->Unit(benchmark::kMillisecond);

void BM_AgentXmlLog(benchmark::State& state) {
  agentBenchSend(state, [](const AgentBenchDir& dir) -> std::unique_ptr<qvMessageHandler> {
    return std::make_unique<qvMessageHandlerXML>(dir.file("bench.xml"), qvFileMode::WriteText());
  });
}
BENCHMARK(BM_AgentXmlLog)->Unit(benchmark::kMillisecond);

void BM_AgentStore(benchmark::State& state) {
  agentBenchSend(state, [](const AgentBenchDir&) -> std::unique_ptr<qvMessageHandler> {
    return std::make_unique<qvMessageHandlerStore>();
  });
}
BENCHMARK(BM_AgentStore)->Unit(benchmark::kMillisecond);

}  // namespace
