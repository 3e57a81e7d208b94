// Finding the configuration files, reading the argument vector and the completion codes.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "lib/formsvc/agent/agent_args.h"
#include "lib/formsvc/agent/agent_search.h"
#include "lib/formsvc/agent/agent_status.h"
#include "lib/formsvc/agent/tests/agent_fixture.h"

namespace {

// dir/bin holds the program and its kci, dir/work (the working directory) planted kcis,
// dir/path a program found along PATH with a kci of its own.
struct SearchPlaces {
  AgentTempDir dir;
  // The gaps matter as much as the files: bin has no qvxml, and other holds a program without a
  // kci. The content is the same everywhere because only the path that is found gets compared.
  SearchPlaces() {
    for (const char* sub : {"bin", "work", "path", "other"}) std::filesystem::create_directory(dir.file(sub));
    for (const char* f : {"bin/qvmerge", "bin/qvmerge.kci", "work/qvmerge.kci", "work/qvxml.kci", "path/qvxml",
                          "path/qvxml.kci", "path/z.kci", "bin/x.kci", "other/qvother"})
      agentWriteFile(dir.file(f), "<kivo/>");
  }
};

// Turns a search result into comparable text: an empty id becomes "", and backslashes become
// slashes so that the expected paths can be written one way.
std::string found(const qvFileId& f) {
  std::string text = f.IsEmpty() ? std::string() : agentText(qvString(f));
  for (char& c : text) c = c == '\\' ? '/' : c;
  return text;
}

TEST(AgentSearch, DefaultConfigurationFile) {
  SearchPlaces p;
  const std::string d = p.dir.path();
  // An empty found means that no configuration is expected. bin/qvxml does not exist, so that case
  // falls back to PATH by the bare name and ends at path/qvxml.kci. qvother is on PATH but has no
  // kci beside it, which gives nothing, just like a program that is missing.
  const struct {
    std::string argument0;
    int searchCurrent;
    std::string found;
  } cases[] = {
      // Beside the program, not the one planted in the working directory...
      {d + "/bin/qvmerge", 0, d + "/bin/qvmerge.kci"},
      {d + "/bin/qvmerge.exe", 0, d + "/bin/qvmerge.kci"},
      // ...unless the host asks for the working directory.
      {d + "/bin/qvmerge", 1, d + "/work/qvmerge.kci"},
      // A bare name is found along PATH; the directory holding it has the kci, not the
      // working directory the bare name would stand for.
      {"qvxml", 0, d + "/path/qvxml.kci"},
      {"qvxml", 1, d + "/work/qvxml.kci"},
      {d + "/bin/qvxml", 0, d + "/path/qvxml.kci"},
      {"qvnothing", 0, ""},
      {"qvother", 0, ""},
      {"", 0, ""},
  };
  // The search path mixes both separators, starts with a relative entry and ends with an empty
  // one; the absolute directories between them must still be found. Being declared after p, place
  // is destroyed before the directories go.
  const AgentPlace place(d + "/work", "relative:" + d + "/other;" + d + "/path:");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const KivoConfigSearch s = KivoFindDefaultConfiguration(agentQ(cases[i].argument0), cases[i].searchCurrent);
    EXPECT_EQ(found(s.found), cases[i].found);
  }
  // The program itself is found, so the empty result for qvother above comes from its missing kci
  // and not from a failed path search.
  EXPECT_EQ(found(KivoSearchPath(qvString(u"qvother"))), d + "/other/qvother");
  EXPECT_EQ(found(KivoSearchPath(qvString(u"qvmissing"))), "");
}

TEST(AgentSearch, ConfigFileFallsBackBesideTheDefault) {
  SearchPlaces p;
  const std::string d = p.dir.path();
  const AgentPlace place(d + "/work", d + "/path");
  const KivoConfigSearch beside = KivoFindDefaultConfiguration(agentQ(d + "/bin/qvmerge"), 0);
  const KivoConfigSearch onPath = KivoFindDefaultConfiguration(qvString(u"qvxml"), 0);
  // A search that was never run, so it offers no directory to fall back to.
  const KivoConfigSearch none;
  // The name is tried as given first, then in the directory of the default configuration. For
  // example, x.kci is not in work but is in bin, so beside gives bin/x.kci. When neither place has
  // it, as for onPath and none, the name comes back unchanged rather than empty.
  const struct {
    const KivoConfigSearch* search;
    std::string name, found;
  } cases[] = {
      {&beside, "x.kci", d + "/bin/x.kci"},
      // Found as given (in the working directory) before any fallback.
      {&beside, "qvmerge.kci", "qvmerge.kci"},
      {&onPath, "z.kci", d + "/path/z.kci"},
      {&onPath, "qvxml.kci", "qvxml.kci"},
      {&onPath, "x.kci", "x.kci"},
      {&none, "x.kci", "x.kci"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const qvFileId f = KivoFindConfigFile(agentQ(cases[i].name), *cases[i].search);
    EXPECT_EQ(found(f), cases[i].found);
  }
}

TEST(AgentArguments, SettingsFilesAndRefusals) {
  using K = KivoAgentArgument;
  // Each want entry is the kind, then the name or text, then the value. The split is at the first
  // '=', so a=b=c gives the value b=c. Blanks are dropped before the name but kept in the value.
  // -config takes the next argument whatever it looks like, even a=1, and is itself bad when
  // nothing follows.
  const struct {
    std::vector<const char*> argv;
    std::vector<std::tuple<K::Kind, std::string, std::string>> want;
  } cases[] = {
      {{"prog"}, {}},
      {{"prog", "log.to=memory"}, {{K::kSetting, "log.to", "memory"}}},
      {{"prog", " \tdata.flatten=1"}, {{K::kSetting, "data.flatten", "1"}}},
      {{"prog", "data.flatten= 1"}, {{K::kSetting, "data.flatten", " 1"}}},
      {{"prog", "a=b=c"}, {{K::kSetting, "a", "b=c"}}},
      {{"prog", "a="}, {{K::kSetting, "a", ""}}},
      {{"prog", "-config", "x.kci", "a=1"}, {{K::kConfigFile, "x.kci", ""}, {K::kSetting, "a", "1"}}},
      {{"prog", "-config", "a=1"}, {{K::kConfigFile, "a=1", ""}}},
      {{"prog", "verbose"}, {{K::kBad, "verbose", ""}}},
      {{"prog", "-Config", "x"}, {{K::kBad, "-Config", ""}, {K::kBad, "x", ""}}},
      {{"prog", "a=1", "-config"}, {{K::kSetting, "a", "1"}, {K::kBad, "-config", ""}}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const std::vector<K> got = KivoReadAgentArguments(static_cast<int>(cases[i].argv.size()), cases[i].argv.data());
    // Must stop the test here, since the loop below indexes want by the size of got.
    ASSERT_EQ(got.size(), cases[i].want.size());
    for (size_t j = 0; j < got.size(); ++j) {
      const auto& [kind, first, second] = cases[i].want[j];
      EXPECT_EQ(got[j].kind, kind);
      // A setting carries its first part in name, the other kinds in text. The third part of want
      // is compared for settings alone.
      EXPECT_EQ(agentText(kind == K::kSetting ? got[j].name : got[j].text), first);
      if (kind == K::kSetting) {
        EXPECT_EQ(agentText(got[j].value), second);
      }
    }
  }
}

TEST(AgentStatus, CompletionCodeOfTheWorstSeverity) {
  // Severity 3 has no completion code of its own and gives the same result as no message at all.
  const struct {
    std::vector<uint32_t> severities;
    KivoCompletionCode code;
  } cases[] = {
      {{}, kCompletionNone},
      {{1, 1}, kCompletionInformation},
      {{1, 2}, kCompletionWarning},
      {{2, 4}, kCompletionFatal},
      {{3}, kCompletionNone},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // A new messenger for each case, so that no severity carries over. No handler is added: the
    // code comes from what the messenger itself remembers of the messages sent.
    qvMessenger messenger;
    for (uint32_t s : cases[i].severities) {
      qvMessage m(1, u"t", s, nullptr, nullptr);
      messenger.sendMessage(m);
    }
    EXPECT_EQ(KivoCompletionFor(messenger), cases[i].code);
  }
}

}  // namespace
