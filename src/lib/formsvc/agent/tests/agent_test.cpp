// The agent's streams and buffers, its error list sent as warnings, reset and copies.
#include <gtest/gtest.h>

#include <string>

#include "lib/forms/tests/raised.h"
#include "lib/formsvc/agent/agent_ids.h"
#include "lib/formsvc/agent/kivoagent.h"
#include "lib/formsvc/agent/message_handlers.h"
#include "lib/formsvc/agent/testing/log_test_model.h"
#include "lib/formsvc/agent/tests/agent_fixture.h"

namespace {

// Makes the agent's inner steps callable from the tests. Execute does no work of its own, so its
// result shows just the state of the messenger.
class StreamsAgent : public KivoAgent {
 public:
  CompletionCode Execute(int, char** const) override { return getCompletionStatus(getMessenger()); }
  using KivoAgent::getMemoryMessageHandler;
  using KivoAgent::getMessenger;
  using KivoAgent::initDefaultOutput;
  using KivoAgent::initializeLog;
  using KivoAgent::outputErrList;
  // A section without "log" leaves 29244 in the error list, once a read.
  void readLogOf(const std::string& xml) {
    KivoModel model = KivoLoadLogTestModel(xml);
    initializeLog(model.getNodes().item(1));
  }
};

// A missing stream gives a marker that no file here contains, so the tables can expect it like any
// other line.
std::string firstLine(qvStreamFile* s) {
  if (!s) return "<none>";
  qvString line;
  s->Read(line);
  return agentText(line);
}

TEST(Agent, ConfigurationAndDataStreams) {
  const AgentTempDir dir;
  agentWriteFile(dir.file("a.kci"), "<kivo/>\n");
  agentWriteFile(dir.file("d.xml"), "<data/>\n");
  StreamsAgent agent;
  EXPECT_EQ(agent.getConfigurationStream(), nullptr);
  // A raised value of 0 stands for a call that raises nothing. An empty path is refused in the
  // same way as a missing file.
  const struct {
    std::string path;
    uint16_t raised;
    std::string line;
  } configs[] = {
      {dir.file("missing.kci"), KivoAgentMsg::kNoConfigFile, "<none>"},
      {"", KivoAgentMsg::kNoConfigFile, "<none>"},
      {dir.file("a.kci"), 0, "<kivo/>"},
  };
  for (size_t i = 0; i < std::size(configs); ++i) {
    SCOPED_TRACE(i);
    // A new agent for each case, so that a stream left by an earlier case cannot hide a failed
    // open.
    StreamsAgent a;
    const KivoRaised r = kivoRaised([&] { a.setConfigurationFile(configs[i].path.c_str()); });
    EXPECT_EQ(r.id, configs[i].raised);
    if (r.id) {
      // The message must name the file that was asked for. For the empty path this holds for any
      // text, since an empty string is found everywhere.
      EXPECT_NE(r.text.find(configs[i].path), std::string::npos) << r.text;
    }
    EXPECT_EQ(firstLine(a.getConfigurationStream()), configs[i].line);
  }
  // The bytes are copied: the caller may change its own afterwards.
  std::string bytes = "<given/>";
  agent.setConfigurationFile(bytes.data(), static_cast<unsigned>(bytes.size()));
  // Overwrites the buffer in place at the same length; a stream still reading the caller's memory
  // would now give x's.
  bytes.assign(bytes.size(), 'x');
  EXPECT_EQ(firstLine(agent.getConfigurationStream()), "<given/>");
  // A null pointer or a zero length raises nothing and still leaves the agent with a configuration
  // stream.
  agent.setConfigurationFile(nullptr, 5);
  agent.setConfigurationFile(bytes.data(), 0);
  ASSERT_NE(agent.getConfigurationStream(), nullptr);

  // A data file that does not exist leaves the data stream as it was.
  agent.setDataFile(dir.file("missing.xml").c_str());
  EXPECT_EQ(agent.getDataStream(), nullptr);
  agent.setDataFile(dir.file("d.xml").c_str());
  EXPECT_EQ(firstLine(agent.getDataStream()), "<data/>");
  qvStreamFile* before = agent.getDataStream();
  agent.setDataFile(dir.file("missing.xml").c_str());
  // Compares the pointers: the failed call must keep the very same stream object, not open a new
  // one.
  EXPECT_EQ(agent.getDataStream(), before);

  // reset drops the streams and keeps the messenger's handlers.
  agent.getMessenger().addHandler(new qvMessageHandlerStore(), qvString(u""));
  agent.reset();
  EXPECT_EQ(agent.getConfigurationStream(), nullptr);
  EXPECT_EQ(agent.getDataStream(), nullptr);
  EXPECT_EQ(agent.getMessenger().enumerateHandlers().Count(), 1u);
}

TEST(Agent, ErrorListGoesOutAsWarningsOnceThereIsAHandler) {
  StreamsAgent agent;
  // Each read adds one error to the list, so two reads give the two entries checked next.
  agent.readLogOf("<common/>");
  agent.readLogOf("<other/>");
  ASSERT_EQ(agent.getErrorList().size(), 2u);
  agent.outputErrList();
  // With no handler in place outputErrList sends nothing at all: a message sent would have left
  // its severity in the messenger.
  EXPECT_EQ(agent.getMessenger().getSeverity(), 0u);
  EXPECT_EQ(agent.Execute(0, nullptr), kCompletionNone);
  agent.initDefaultOutput();
  ASSERT_NE(agent.getMemoryMessageHandler(), nullptr);
  agent.outputErrList();
  // Indexes of the store and of a message's entries both start at 1, so store[1][1] is the first
  // entry of the first message.
  qvMessageHandler& store = *agent.getMemoryMessageHandler();
  ASSERT_EQ(store.size(), 2u);
  EXPECT_EQ(store[1][1]->getId(), 29244u);
  EXPECT_EQ(store[2][1]->getSeverity(), qvMessage::kWarning);
  // The list stays: a second send repeats it.
  agent.outputErrList();
  // Two entries from the first send and two from the second.
  EXPECT_EQ(store.size(), 4u);
  EXPECT_EQ(agent.Execute(0, nullptr), kCompletionWarning);
}

TEST(Agent, ACopySharesTheMessengerButNotTheStreams) {
  const AgentTempDir dir;
  agentWriteFile(dir.file("d.xml"), "<data/>\n");
  StreamsAgent agent;
  agent.setDataFile(dir.file("d.xml").c_str());
  agent.initDefaultOutput();
  agent.readLogOf("<common/>");
  // The copy is made after the data stream, the handler and the error are in place, so each of
  // them shows whether it is carried over.
  StreamsAgent copy(agent);
  EXPECT_EQ(copy.getDataStream(), nullptr);
  EXPECT_NE(agent.getDataStream(), nullptr);
  EXPECT_EQ(copy.getErrorList().size(), 1u);
  // The same handler object, not an equal one; that is why a message sent through the copy shows
  // up in the original's store.
  EXPECT_EQ(copy.getMemoryMessageHandler(), agent.getMemoryMessageHandler());
  qvMessage m(1, u"shared", qvMessage::kInformation, nullptr, nullptr);
  copy.getMessenger().sendMessage(m);
  // Just the message sent above: the error list was copied but never sent, so it adds nothing
  // here.
  EXPECT_EQ(agent.getMemoryMessageHandler()->size(), 1u);
}

}  // namespace
