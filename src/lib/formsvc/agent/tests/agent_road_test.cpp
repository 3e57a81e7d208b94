// The road of one XML job through the agent base: the test agent run with the argument
// vector the print agent hands the XML data import (its kci's path, "suppressBanner=1",
// "log.to=memory", the data file and the job's XML settings).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/formsvc/agent/agent_ids.h"
#include "lib/formsvc/agent/tests/merge_fixture.h"

namespace {

// Runs the agent as a host would, through Execute, and judges a run by its completion code, the
// records it walked and the messages left in its store. Road lays out the directories and supplies
// the arguments and the path check, which has to be set on the agent before roadRun starts it.
// roadRun turns the strings into an argument vector. A good run over this data yields three
// records and an empty store; a failed one yields a fatal code, no records and one stored message.
const char* const kRoadData =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<invoices>\n"
    "  <invoice><number>1</number><total>10.00</total></invoice>\n"
    "  <invoice><number>2</number><total>20.50</total></invoice>\n"
    "  <invoice><number>3</number><total>7.25</total></invoice>\n"
    "</invoices>\n";

// The print agent's directory with its kci, a job directory with the data, and a working
// directory of the run's own.
struct Road {
  // Declared first so that it is destroyed last, after the place that points into it.
  AgentTempDir dir;
  std::unique_ptr<AgentPlace> place;
  Road() {
    for (const char* sub : {"pa", "job", "work"}) std::filesystem::create_directory(dir.file(sub));
    // Sets flatten, which the arguments leave alone, so that a test can tell this layer was read.
    agentWriteFile(dir.file("pa/printagent.kci"),
                   "<kivo><config><quillex><common><data><flatten>0</flatten></data></common></quillex>"
                   "<pa><copies>1</copies></pa></config></kivo>\n");
    agentWriteFile(dir.file("job/invoices.xml"), kRoadData);
    // Made after the directories it names. The empty work directory serves as PATH too, so the
    // search can find no other kci there.
    place = std::make_unique<AgentPlace>(dir.file("work"), dir.file("work"));
  }
  std::vector<std::string> arguments(const std::string& data) const {
    // The first string takes the place of the program's name, but it is the path of the kci
    // itself.
    return {dir.file("pa/printagent.kci"), "suppressBanner=1",    "log.to=memory",
            "data.uri=" + data,            "data.record=invoice", "data.incrementalLoad=1"};
  }
  // Only the job directory and the print agent's own may be used.
  KivoPathCheck check() const {
    // The slash at the end belongs to the prefix, so a directory whose name merely begins with
    // "job" or "pa" does not pass. A file directly in the temporary directory, such as
    // elsewhere.xml, is refused.
    const std::string job = dir.file("job/"), pa = dir.file("pa/");
    // Captures copies, so the check does not depend on this call's local strings once it is handed
    // to the agent.
    return [job, pa](const qvString& path) {
      const std::string p = agentText(path);
      return p.rfind(job, 0) == 0 || p.rfind(pa, 0) == 0;
    };
  }
};

// Takes the strings by value because argv points into them: they must be writable and live until
// Execute returns.
KivoAgent::CompletionCode roadRun(KivoImportTestAgent& agent, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // The closing null is not counted: six arguments give a count of 6 and seven pointers.
  argv.push_back(nullptr);
  return agent.Execute(static_cast<int>(args.size()), argv.data());
}

TEST(AgentRoad, ThePrintAgentsArgumentsLoadAndWalkTheData) {
  const Road road;
  KivoImportTestAgent agent;
  agent.setPathCheck(road.check());
  const std::string data = road.dir.file("job/invoices.xml");
  EXPECT_EQ(roadRun(agent, road.arguments(data)), kCompletionNone);
  EXPECT_EQ(agent.failure(), 0u);
  EXPECT_EQ(agentSetting(agent, "config.quillex.common.data.uri"), data);
  EXPECT_EQ(agentSetting(agent, "config.quillex.common.data.record"), "invoice");
  EXPECT_EQ(agentSetting(agent, "config.quillex.suppressBanner"), "1");
  // The kci's layer is there too.
  EXPECT_EQ(agentSetting(agent, "config.quillex.common.data.flatten"), "0");
  // One entry for each invoice in the order of the file, made of the record's name and the values
  // of its fields.
  EXPECT_EQ(agent.records(), (std::vector<std::string>{"invoice|1|10.00", "invoice|2|20.50", "invoice|3|7.25"}));

  // The store is the messenger's first handler that can be read back.
  qvMessageHandler* first = nullptr;
  const qvArray<qvMessageHandler*>& handlers = agent.getMessenger().enumerateHandlers();
  // Handlers are counted from 0 here, while the messages in a store are read from 1 further down.
  for (uint32_t i = 0; i < handlers.Count() && !first; ++i)
    if (handlers[i]->supportsRead()) first = handlers[i];
  ASSERT_NE(first, nullptr);
  // A host that knows only the messenger and one that asks the agent arrive at the same store.
  EXPECT_EQ(first, agent.getMemoryMessageHandler());
  EXPECT_EQ(first->size(), 0u);
  EXPECT_TRUE(agentErrorIds(agent).empty());
}

TEST(AgentRoad, AMissingDataFileLeavesItsErrorInTheStore) {
  const Road road;
  KivoImportTestAgent agent;
  agent.setPathCheck(road.check());
  EXPECT_EQ(roadRun(agent, road.arguments(road.dir.file("job/missing.xml"))), kCompletionFatal);
  // Without a failure id the expected text below would be built from 0.
  ASSERT_NE(agent.failure(), 0u);
  EXPECT_TRUE(agent.records().empty());
  const std::vector<std::string> stored = agentStored(agent);
  // Exactly one message, with the id the agent reports as its failure and severity 4, which is
  // fatal.
  EXPECT_EQ(stored, std::vector<std::string>{std::to_string(agent.failure()) + "/4"});
  qvMessage& message = (*agent.getMemoryMessageHandler())[1];
  // The index count() picks the last entry of the message, and that is the one that names the
  // file.
  EXPECT_NE(agentText(message[message.count()]->getText()).find("missing.xml"), std::string::npos);
}

TEST(AgentRoad, APathTheCheckRefusesIsAClearErrorAndNothingIsCreated) {
  const Road road;
  // An empty notCreated means that the data file itself is the refused path; otherwise its first
  // entry is.
  const struct {
    std::vector<std::string> extra;
    std::string data;
    std::vector<std::string> notCreated;
  } cases[] = {
      {{}, road.dir.file("elsewhere.xml"), {}},
      {{"log.to=orbanel", "log.uri=" + road.dir.file("agent.log")}, road.dir.file("job/invoices.xml"),
       {road.dir.file("agent.log")}},
      {{"log.to=uri", "log.uri=" + road.dir.file("work/agent.xml")}, road.dir.file("job/invoices.xml"),
       {road.dir.file("work/agent.xml"), road.dir.file("work/agent.ent")}},
      {{"data.xsl.uri=" + road.dir.file("job/style.xsl"), "data.xsl.debug.uri=" + road.dir.file("debug.xml")},
       road.dir.file("job/invoices.xml"), {road.dir.file("debug.xml")}},
  };
  // The file is really there, so the first case fails by the check and not because the data is
  // missing.
  agentWriteFile(road.dir.file("elsewhere.xml"), kRoadData);
  // The stylesheet exists and lies in the job directory, so the debug file is the only path left
  // to refuse in the last case.
  agentWriteFile(road.dir.file("job/style.xsl"),
                 "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                 "<xsl:template match=\"/\"><xsl:copy-of select=\".\"/></xsl:template></xsl:stylesheet>");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    KivoImportTestAgent agent;
    agent.setPathCheck(road.check());
    std::vector<std::string> args = road.arguments(cases[i].data);
    // Appended after "log.to=memory", so the later "log.to" takes its place and a log file is
    // really asked for.
    args.insert(args.end(), cases[i].extra.begin(), cases[i].extra.end());
    EXPECT_EQ(roadRun(agent, args), kCompletionFatal);
    EXPECT_TRUE(agent.records().empty());
    // The store holds the refusal, with the refused name in its text.
    ASSERT_NE(agent.getMemoryMessageHandler(), nullptr);
    // The refusal is kept in memory even where the settings asked for a log file, since that file
    // may not be used.
    ASSERT_EQ(agent.getMemoryMessageHandler()->size(), 1u);
    qvMessage& message = (*agent.getMemoryMessageHandler())[1];
    const std::string text = agentText(message[message.count()]->getText());
    const std::string refused = cases[i].notCreated.empty() ? cases[i].data : cases[i].notCreated[0];
    EXPECT_NE(text.find(refused), std::string::npos) << text;
    for (const std::string& f : cases[i].notCreated) EXPECT_FALSE(std::filesystem::exists(f)) << f;
  }
}

}  // namespace

namespace {

TEST(AgentRoad, DataSettingsKeptInAPrototypeUsedByReference) {
  const Road road;
  // Replaces the kci that Road wrote, so the flatten and copies settings of that file are gone in
  // this test.
  agentWriteFile(road.dir.file("pa/printagent.kci"),
                 "<kivo><config><proto><common id=\"C\"><data><record>invoice</record></data>"
                 "<log><to>null</to></log></common></proto>"
                 "<quillex><common use=\"#C\" useType=\"byRef\"/></quillex></config></kivo>\n");
  // With no built-in text, the record name can come from nowhere but the prototype.
  ChosenTextAgent agent("");
  agent.setPathCheck(road.check());
  // The record comes from the prototype; the data file and the log from the arguments.
  EXPECT_EQ(roadRun(agent, {road.dir.file("pa/printagent.kci"), "log.to=memory",
                            "data.uri=" + road.dir.file("job/invoices.xml")}),
            kCompletionNone);
  EXPECT_EQ(agent.failure(), 0u);
  // No argument names the record here, so the three entries show that the data load followed the
  // reference to "invoice".
  EXPECT_EQ(agent.records(), (std::vector<std::string>{"invoice|1|10.00", "invoice|2|20.50", "invoice|3|7.25"}));
  // The prototype sends the log to "null", and the argument overrides that for the using section.
  ASSERT_NE(agent.getMemoryMessageHandler(), nullptr);
}

}  // namespace
