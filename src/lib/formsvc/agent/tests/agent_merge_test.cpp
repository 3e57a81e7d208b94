// mergeCommandLine: the layers, the search, the settings and the handlers every way out
// leaves. Each test runs in a temporary directory as its working directory, with a PATH
// of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/forms/kivonodelist.h"
#include "lib/forms/proto.h"
#include "lib/formsvc/agent/agent_ids.h"
#include "lib/formsvc/agent/tests/merge_fixture.h"

namespace {

// dir/bin holds the program's kci, dir/work is the working directory, dir/path is PATH.
struct MergePlace {
  // Declared first because bin and work are built from it. Members are destroyed in reverse order,
  // so place goes before the directory it points into.
  AgentTempDir dir;
  std::string bin, work;
  // Held by pointer because it can only be made in the constructor's body, once its directories
  // exist.
  std::unique_ptr<AgentPlace> place;
  MergePlace() : bin(dir.file("bin")), work(dir.file("work")) {
    for (const char* sub : {"bin", "work", "path"}) std::filesystem::create_directory(dir.file(sub));
    place = std::make_unique<AgentPlace>(work, dir.file("path"));
  }
  // Only a path: these tests put qvxml.kci beside it but no program file, and the merge finds the
  // kci all the same.
  std::string program() const { return bin + "/qvxml"; }
  void write(const std::string& relative, const std::string& text) const { agentWriteFile(dir.file(relative), text); }
};

TEST(AgentMerge, EachLayerOverTheOnesBefore) {
  // Every layer sets the same record element to a name of its own, the built-in text included, so
  // the value read back tells which layer won.
  const std::string builtIn = importTextWith("<record/>", "<record>builtin</record>");
  const struct {
    bool kci, configFile, argument;
    std::string record;
  } cases[] = {
      {true, true, true, "argument"}, {true, true, false, "config"}, {true, false, false, "kci"},
      {false, false, false, "builtin"}, {false, true, false, "config"}, {false, false, true, "argument"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // A new place for each case, or the kci written for one case would still be found by the next.
    const MergePlace p;
    if (cases[i].kci) p.write("bin/qvxml.kci", kciWithRecord("kci"));
    // Written in every case, but it takes part only when "-config" names it.
    p.write("extra.kci", kciWithRecord("config"));
    std::vector<std::string> args;
    // This assignment replaces the whole list, so it must come before the argument is appended.
    // The first case ends up with "-config", the file's path and "data.record=argument".
    if (cases[i].configFile) args = {"-config", p.dir.file("extra.kci")};
    if (cases[i].argument) args.push_back("data.record=argument");
    ChosenTextAgent agent(builtIn);
    EXPECT_EQ(agentMerge(agent, p.program(), args).id, 0);
    EXPECT_EQ(agentSetting(agent, "config.quillex.common.data.record"), cases[i].record);
    // What no layer changed stays as the built-in text has it.
    EXPECT_EQ(agentSetting(agent, "config.quillex.common.log.to"), "null");
    EXPECT_TRUE(agentErrorIds(agent).empty());
  }
}

TEST(AgentMerge, RepeatableLogSectionsAddUp) {
  const MergePlace p;
  p.write("bin/qvxml.kci", "<kivo><config><quillex><common><log><to>memory</to></log></common></quillex></config></kivo>");
  p.write("extra.kci", "<kivo><config><quillex><common><log><to>orbanel</to><uri>" + p.dir.file("agent.log") +
                           "</uri></log></common></quillex></config></kivo>");
  KivoImportTestAgent agent;
  ASSERT_EQ(agentMerge(agent, p.program(), {"-config", p.dir.file("extra.kci")}).id, 0);
  // The [*] asks for all sections of that name and not just the first. Unlike record, where a
  // later layer replaces the value, "log" gains one section from each layer.
  const KivoNodeList logs = agent.getConfigModel().resolveAll(qvString(u"config.quillex.common.log[*]"));
  EXPECT_EQ(logs.length(), 3u);
  // The built-in "null" first, then the store and the text log that follow it.
  ASSERT_NE(agent.getMemoryMessageHandler(), nullptr);
  // Three sections give two handlers, since "null" makes none and clears only what came before it.
  EXPECT_EQ(agent.getMessenger().enumerateHandlers().Count(), 2u);
  // The merge itself opens the log file; the test makes no separate call for the output.
  EXPECT_TRUE(std::filesystem::exists(p.dir.file("agent.log")));
}

TEST(AgentMerge, TheFileBesideTheProgramNotTheWorkingDirectorys) {
  const MergePlace p;
  p.write("bin/qvxml.kci", kciWithRecord("beside"));
  p.write("work/qvxml.kci", kciWithRecord("planted"));
  // An empty file is enough to be found as the program along PATH. The bare name "qvxml" leads to
  // it, and the kci beside it is then taken.
  p.write("path/qvxml", "");
  p.write("path/qvxml.kci", kciWithRecord("path"));
  const struct {
    std::string argument0;
    // With 1 the working directory is searched ahead of the program's own, so "planted" wins over
    // "beside". With 0 the planted file is passed over. In the last case nothing lies beside
    // "other/qvxml", and the search goes on to PATH.
    int searchCurrent;
    std::string record;
  } cases[] = {
      {p.program(), 0, "beside"},
      {p.program(), 1, "planted"},
      {"qvxml", 0, "path"},
      {p.dir.file("other/qvxml"), 0, "path"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    KivoImportTestAgent agent;
    // Has to be set before the merge, which is where the search takes place.
    agent.setSearchCurrentDirectory(cases[i].searchCurrent);
    EXPECT_EQ(agentMerge(agent, cases[i].argument0, {}).id, 0);
    EXPECT_EQ(agentSetting(agent, "config.quillex.common.data.record"), cases[i].record);
  }
}

TEST(AgentMerge, ConfigFileNamesAndWhatTheyHold) {
  const MergePlace p;
  p.write("bin/qvxml.kci", kciWithRecord("kci"));
  p.write("bin/x.kci", kciWithRecord("beside-default"));
  p.write("work/y.kci", kciWithRecord("working"));
  // Well-formed but without a "config" element, so the error is kNoConfiguration and not the one
  // for a missing file.
  p.write("empty.kci", "<kivo/>");
  p.write("outside.kci", kciWithRecord("outside"));
  const struct {
    std::vector<std::string> args;
    uint16_t raised;
    std::string named;  // in the raised message's text
    std::string record;
  } cases[] = {
      // Not in the working directory: the one beside the default file.
      {{"-config", "x.kci"}, 0, "", "beside-default"},
      {{"-config", "y.kci"}, 0, "", "working"},
      {{"-config", "missing.kci"}, KivoAgentMsg::kNoConfigFile, "missing.kci", "kci"},
      {{"-config", p.dir.file("empty.kci")}, KivoAgentMsg::kNoConfiguration, "", "kci"},
      {{"-config", p.dir.file("outside.kci")}, KivoAgentMsg::kPathRefused, "outside.kci", "kci"},
      {{"data.record=a", "-config"}, KivoAgentMsg::kBadArgument, "-config", "a"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    KivoImportTestAgent agent;
    // Refuses by a word in the path. The file outside.kci does exist, so its case shows a refusal
    // and not a failed search.
    agent.setPathCheck([](const qvString& path) { return agentText(path).find("outside") == std::string::npos; });
    std::vector<std::string> args = cases[i].args;
    // Put in front so that it is applied before a bad argument ends the reading. In the last case
    // "-config" has no file name after it and raises an error, yet "data.record=a" ahead of it
    // holds.
    args.insert(args.begin(), "log.to=memory");
    const KivoRaised r = agentMerge(agent, p.program(), args);
    EXPECT_EQ(r.id, cases[i].raised);
    // An empty name is found in any text, so this check says something only for the cases that
    // give one.
    EXPECT_NE(r.text.find(cases[i].named), std::string::npos) << r.text;
    // A config file that fails leaves the layers before it in force, so the record is still the
    // "kci" of the default file.
    EXPECT_EQ(agentSetting(agent, "config.quillex.common.data.record"), cases[i].record);
    // Every way out leaves the store the settings ask for, also when a file failed
    // before the settings were reached.
    ASSERT_NE(agent.getMemoryMessageHandler(), nullptr);
    EXPECT_EQ(agentSetting(agent, "config.quillex.common.log.to"), "memory");
  }
}

TEST(AgentMerge, WithoutBuiltInTextTheFilesAreTheConfiguration) {
  const MergePlace p;
  // Lies neither beside the program nor in the working directory, so only the full path given with
  // "-config" reaches it.
  p.write("x.kci", kciWithRecord("x"));
  {
    // No built-in text and no default file: no configuration, and a store for the host.
    ChosenTextAgent agent("");
    const KivoRaised r = agentMerge(agent, p.program(), {"data.record=1"});
    EXPECT_EQ(r.id, KivoAgentMsg::kNoConfiguration);
    // The setting alone does not bring a configuration into being: the model stays null.
    EXPECT_TRUE(agent.getConfigModel().isNull());
    ASSERT_NE(agent.getMemoryMessageHandler(), nullptr);
  }
  {
    ChosenTextAgent agent("");
    EXPECT_EQ(agentMerge(agent, p.program(), {"-config", p.dir.file("x.kci")}).id, 0);
    EXPECT_EQ(agentSetting(agent, "config.quillex.common.data.record"), "x");
    // Nothing of the import's built-in text.
    EXPECT_EQ(agentSetting(agent, "config.quillex.suppressBanner"), "<none>");
  }
}

TEST(AgentMerge, TheBaseAgentsOwnTextIsNotLoaded) {
  // Goes past the import agent's override to the text of KivoAgent itself, which is what an agent
  // without a text of its own would return.
  class BaseTextAgent : public KivoImportTestAgent {
   public:
    const qvString& getDefaultConfigurationString() override { return KivoAgent::getDefaultConfigurationString(); }
  };
  const MergePlace p;
  BaseTextAgent agent;
  // The text is not empty, yet the merge ends as if there were none.
  EXPECT_EQ(agentMerge(agent, p.program(), {}).id, KivoAgentMsg::kNoConfiguration);
  // The base's text is the generic agent layout, as its fixture gives it.
  std::string fixture = agentReadFile(std::string(KIVOAGENT_FIXTURES) + "/agent_base_builtin.kci");
  while (!fixture.empty() && (fixture.back() == '\n' || fixture.back() == '\r')) fixture.pop_back();
  // Line breaks at the end of the fixture file were dropped above, so the comparison is of the
  // text alone.
  EXPECT_EQ(agentText(agent.getDefaultConfigurationString()), fixture);
}

TEST(AgentMerge, SettingsFromTheRootSection) {
  const MergePlace p;
  // The unknown element makes each case collect exactly one error, which shows that such an
  // element does not stop the merge.
  p.write("bin/qvxml.kci", "<kivo><config><quillex><common><bogus/></common></quillex></config></kivo>");
  // White space before a name is dropped, while white space after the equals sign belongs to the
  // value: "data.flatten= 1" stores " 1". "data=1" is refused because data is a section and not a
  // value.
  const struct {
    std::vector<std::string> args;
    std::string path, value;
    uint16_t raised;
    std::string named;
  } cases[] = {
      {{"data.flatten=1"}, "config.quillex.common.data.flatten", "1", 0, ""},
      {{" \tdata.flatten=1"}, "config.quillex.common.data.flatten", "1", 0, ""},
      {{"data.flatten= 1"}, "config.quillex.common.data.flatten", " 1", 0, ""},
      // A name not under the root is looked for in the sections above it.
      {{"suppressBanner=1"}, "config.quillex.suppressBanner", "1", 0, ""},
      {{"log.to=memory"}, "config.quillex.common.log.to", "memory", 0, ""},
      // The grammar's default stays where a setting was refused or not reached.
      {{"data=1"}, "config.quillex.common.data.flatten", "0", KivoAgentMsg::kBadArgument, "data"},
      {{"data.record=r", "verbose", "data.flatten=1"}, "config.quillex.common.data.flatten", "0",
       KivoAgentMsg::kBadArgument, "verbose"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    KivoImportTestAgent agent;
    std::vector<std::string> args = cases[i].args;
    // Gives every case a store, set up ahead of the argument that may fail, so that the messages
    // can be read back below.
    args.insert(args.begin(), "log.to=memory");
    // Arguments are applied in order up to the first bad one. With "data.record=r", "verbose",
    // "data.flatten=1" the second has no equals sign, so the third is not reached and flatten
    // keeps its "0".
    const KivoRaised r = agentMerge(agent, p.program(), args);
    EXPECT_EQ(r.id, cases[i].raised);
    EXPECT_NE(r.text.find(cases[i].named), std::string::npos) << r.text;
    EXPECT_EQ(agentSetting(agent, cases[i].path), cases[i].value);
    // The kci's unknown element, collected and sent once as a warning before the error
    // reaches the host.
    EXPECT_EQ(agentErrorIds(agent), std::vector<uint16_t>{29203});
    std::vector<std::string> stored = agentStored(agent);
    // The form is id, slash, severity; 2 is a warning. The raised error is not in the store, only
    // the collected one is.
    EXPECT_EQ(stored, std::vector<std::string>{"29203/2"});
  }
}

TEST(AgentMerge, TheMessagingTableOfTheRootDecidesASettingsError) {
  const MergePlace p;
  // "verbose" raises 29245 and stands before "data.record=after", so the record tells whether the
  // merge went on after the bad argument.
  const struct {
    std::string severity;
    uint16_t raised;
    std::vector<std::string> stored;
    std::string record;
  } cases[] = {
      // Held by the messenger until the store exists, then the collected errors.
      {"WARNING", 0, {"29245/2"}, "after"},
      {"IGNORE", 0, {}, "after"},
      {"FATAL_ERROR", KivoAgentMsg::kBadArgument, {}, "<none>"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // Writes over the file of the case before, so one place serves all three severities.
    p.write("bin/qvxml.kci", "<kivo><config><quillex><common><messaging><message><msgId>29245</msgId><severity>" +
                                 cases[i].severity + "</severity></message></messaging></common></quillex></config></kivo>");
    // Without built-in text, the kci's messaging table and the arguments are all there is to
    // decide the outcome.
    ChosenTextAgent agent("");
    EXPECT_EQ(agentMerge(agent, p.program(), {"log.to=memory", "verbose", "data.record=after"}).id, cases[i].raised);
    // As a warning the error is stored and the merge goes on; ignored, it leaves no trace. As a
    // fatal error it goes to the caller, and the store stays empty.
    EXPECT_EQ(agentStored(agent), cases[i].stored);
    EXPECT_EQ(agentSetting(agent, "config.quillex.common.data.record"), cases[i].record);
  }
}

TEST(AgentMerge, LogToMemoryMakesTheLogSectionWhenMissing) {
  const MergePlace p;
  p.write("bin/qvxml.kci", kKciCommonOnly);
  {
    ChosenTextAgent agent("");
    ASSERT_EQ(agentMerge(agent, p.program(), {"log.to=memory"}).id, 0);
    EXPECT_EQ(agentSetting(agent, "config.quillex.common.log.to"), "memory");
    ASSERT_NE(agent.getMemoryMessageHandler(), nullptr);
    // The setting made the missing section before the log was set up, so the error about a missing
    // "log" does not arise.
    EXPECT_TRUE(agentErrorIds(agent).empty());
  }
  {
    // No "log" at all: 29244 in the list and, with nothing else attached, a store that
    // holds it first.
    ChosenTextAgent agent("");
    ASSERT_EQ(agentMerge(agent, p.program(), {}).id, 0);
    EXPECT_EQ(agentErrorIds(agent), std::vector<uint16_t>{KivoAgentMsg::kNoLogSection});
    EXPECT_EQ(agentStored(agent), std::vector<std::string>{"29244/2"});
  }
  {
    // Without the root section every setting is left alone, without a word.
    ChosenTextAgent agent("");
    // The root named here is not in the document. A setting that would be applied under the usual
    // root is then skipped, and the merge still returns 0.
    EXPECT_EQ(agentMerge(agent, p.program(), {"data.record=1"}, qvString(u"config.quillex.other")).id, 0);
    EXPECT_EQ(agentSetting(agent, "config.quillex.common.data.record"), "<none>");
    ASSERT_NE(agent.getMemoryMessageHandler(), nullptr);
  }
}

TEST(AgentMerge, ARefusedLogFileIsNotCreated) {
  const MergePlace p;
  KivoImportTestAgent agent;
  // No file of this test starts with that path, so the log file is refused.
  agent.setPathCheck([&](const qvString& path) { return agentText(path).rfind(p.dir.file("allowed"), 0) == 0; });
  const KivoRaised r = agentMerge(agent, p.program(), {"log.to=uri", "log.uri=" + p.dir.file("log.xml")});
  EXPECT_EQ(r.id, KivoAgentMsg::kPathRefused);
  // The name in the text shows that the refusal was for the log and not for some other file.
  EXPECT_NE(r.text.find(p.dir.file("log.xml")), std::string::npos) << r.text;
  EXPECT_FALSE(std::filesystem::exists(p.dir.file("log.xml")));
  EXPECT_FALSE(std::filesystem::exists(p.dir.file("log.ent")));
  // The settings asked for a file, and the store is attached in its stead, so the host still has a
  // place to read messages from.
  ASSERT_NE(agent.getMemoryMessageHandler(), nullptr);
}

TEST(AgentMerge, ASettingUnderASectionUsingItsPrototypeByReference) {
  const MergePlace p;
  // The "common" under quillex holds nothing itself: record, flatten and log all come from the
  // prototype with the id C.
  p.write("bin/qvxml.kci",
          "<kivo><config><proto><common id=\"C\"><data><record>invoice</record><flatten>1</flatten></data>"
          "<log><to>memory</to></log></common></proto>"
          "<quillex><common use=\"#C\" useType=\"byRef\"/></quillex></config></kivo>");
  ChosenTextAgent agent("");
  // There is no "data" under the using section yet, so this setting has to make one before it can
  // hold the uri.
  ASSERT_EQ(agentMerge(agent, p.program(), {"data.uri=in.xml"}).id, 0);
  EXPECT_EQ(agentSetting(agent, "config.quillex.common.data.uri"), "in.xml");
  // The new "data" answers the prototype's settings it does not hold.
  const KivoNode data = agent.getConfigModel().resolve(qvString(u"config.quillex.common.data"));
  ASSERT_FALSE(data.isNull());
  const KivoProtoableNode user(data);
  // A "data" made without this link would hide the prototype's record and flatten from the agent.
  ASSERT_TRUE(user.hasByRefProto());
  // The link goes from the new "data" to the one inside the prototype, which the parent's id
  // confirms.
  const KivoNode counterpart = user.getByRefProto();
  EXPECT_EQ(agentText(counterpart.getClassName()), "data");
  EXPECT_EQ(agentText(counterpart.getParent().getID()), "C");
  // A plain lookup by path sees only what the section itself holds, so the prototype's "invoice"
  // does not show up here.
  EXPECT_EQ(agentSetting(agent, "config.quillex.common.data.record"), "<none>");
  // The prototype itself is left as it was.
  const KivoNodeList uris = counterpart.resolveAll(qvString(u"uri"));
  EXPECT_EQ(uris.length(), 0u);
}

TEST(AgentData, AMissingDataFileLeavesNoStreamAndNoModel) {
  const MergePlace p;
  p.write("data.xml", "<invoices><invoice><n>1</n></invoice></invoices>");
  // A missing file is no error at this point, only an empty result. The refused path does not
  // exist either, yet it raises an error, so the check comes before the file is looked for.
  const struct {
    std::string uri;
    uint16_t raised;
    bool loaded;
  } cases[] = {
      {p.dir.file("missing.xml"), 0, false},
      {p.dir.file("data.xml"), 0, true},
      {p.dir.file("outside/data.xml"), KivoAgentMsg::kPathRefused, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    KivoImportTestAgent agent;
    agent.setPathCheck([](const qvString& path) { return agentText(path).find("outside") == std::string::npos; });
    // The merge accepts all three paths, the refused one too: a data file is checked when it is
    // loaded and not when its setting is stored.
    ASSERT_EQ(agentMerge(agent, p.program(), {"data.uri=" + cases[i].uri, "data.record=invoice"}).id, 0);
    // Declared outside the lambda so that it is still there, and null, when the load raises an
    // error.
    KivoDataModel data;
    const KivoRaised r = kivoRaised(
        [&] { data = agent.loadDataModel(agent.getConfigModel().resolve(KivoImportTestAgent::importRoot())); });
    EXPECT_EQ(r.id, cases[i].raised);
    // Stream, returned model and the agent's own model must agree: either all three are there or
    // none is.
    EXPECT_EQ(agent.getDataStream() != nullptr, cases[i].loaded);
    EXPECT_EQ(!data.isNull(), cases[i].loaded);
    EXPECT_EQ(!agent.getDataModel().isNull(), cases[i].loaded);
  }
}

}  // namespace
