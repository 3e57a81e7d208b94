// The agent base: one mergeCommandLine as the XML data import runs it for every XML job
// (the import's built-in text, the print agent's kci, 15 settings), in µs a run and heap
// allocations a run; and the message handlers: messages per second into the text log, the
// XML log (the file pair) and the in-memory store, 100,000 messages a pass, each with one
// entry made before the clock runs.
//
// Allocations are counted by this program's own malloc, calloc and realloc, which pass on
// to the C library's; under a sanitizer, whose run-time owns those names, the counter
// reads -1.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/formsvc/agent/message_handlers.h"
#include "lib/formsvc/agent/testing/import_test_agent.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define AGENT_BENCH_NO_ALLOCATION_COUNT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define AGENT_BENCH_NO_ALLOCATION_COUNT 1
#endif
#endif

namespace {

std::atomic<bool> gAgentBenchCounting{false};
std::atomic<uint64_t> gAgentBenchAllocations{0};

inline void agentBenchCount() {
  if (gAgentBenchCounting.load(std::memory_order_relaxed)) gAgentBenchAllocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#ifndef AGENT_BENCH_NO_ALLOCATION_COUNT
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size) {
  agentBenchCount();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  agentBenchCount();
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
  agentBenchCount();
  return __libc_realloc(block, size);
}
}
#endif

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

// The print agent's argument vector for one XML job: its kci, then 15 settings.
std::vector<std::string> agentBenchArguments(const std::string& kci, const std::string& data) {
  return {kci,
          "suppressBanner=1",
          "log.to=memory",
          "data.uri=" + data,
          "data.record=invoice",
          "data.incrementalLoad=1",
          "data.flatten=0",
          "data.attributes=0",
          "data.excludeNS=urn:x-bench",
          "data.startNode=invoices",
          "useFormCommand=0",
          "useDataGroup=1",
          "useEndGroup=1",
          "startGroupPrefix=G_",
          "endGroupPrefix=G_END_",
          "codepage=UTF-8"};
}

void BM_AgentMergeAsTheImport(benchmark::State& state) {
  const AgentBenchDir dir;
  const std::string kci = static_cast<const char*>(qvString(dir.file("printagent.kci")));
  {
    std::FILE* f = std::fopen(kci.c_str(), "w");
    if (!f) {
      state.SkipWithError("cannot write the kci");
      return;
    }
    std::fputs("<kivo><config><quillex><common><data><flatten>1</flatten></data></common></quillex>"
               "<pa><copies>1</copies></pa></config></kivo>\n",
               f);
    std::fclose(f);
  }
  std::vector<std::string> args = agentBenchArguments(kci, "/job/invoices.xml");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(args.size());
  uint64_t allocations = 0;
  for (auto _ : state) {
    gAgentBenchAllocations.store(0, std::memory_order_relaxed);
    gAgentBenchCounting.store(true, std::memory_order_relaxed);
    {
      KivoImportTestAgent agent;
      benchmark::DoNotOptimize(agent.mergeCommandLine(argc, argv.data(), KivoImportTestAgent::importRoot()));
    }
    gAgentBenchCounting.store(false, std::memory_order_relaxed);
    allocations += gAgentBenchAllocations.load(std::memory_order_relaxed);
  }
#ifdef AGENT_BENCH_NO_ALLOCATION_COUNT
  (void)allocations;
  state.counters["allocations"] = -1;
#else
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
#endif
}
BENCHMARK(BM_AgentMergeAsTheImport)->Unit(benchmark::kMicrosecond);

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
