// The log set-up over "log" sections: what each section records, the errors of bad
// sections, and the handlers made from what was recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/forms/tests/raised.h"
#include "lib/formsvc/agent/agent_ids.h"
#include "lib/formsvc/agent/agent_log.h"
#include "lib/formsvc/agent/message_handlers.h"
#include "lib/formsvc/agent/testing/log_test_model.h"
#include "lib/formsvc/agent/tests/agent_fixture.h"

namespace {

// Each test builds XML text with logSection and logEntry, has runLog load it and hand its section
// to initializeLog, and then looks at what the log object recorded. Recording and output are
// separate steps: initializeLog notes the files and standard output and attaches the memory store
// at once, while initOutput, which must come after it, makes the handlers for the files.
// initDefaultOutput comes last and attaches a store where no "log" section was read. LogRun keeps
// the log, the collected errors and the raised error together, so a test can put a second section
// through the same log.
std::string logSection(const std::string& body) { return "<common>" + body + "</common>"; }

// An empty uri or mode leaves its element out altogether, which is not the same as an empty
// element: a missing uri gives kLogWithoutUri, while the hand-written case with <uri/> gives
// kBadValue. The text goes in unescaped, so the arguments must not hold markup characters.
std::string logEntry(const std::string& to, const std::string& uri = "", const std::string& mode = "") {
  std::string s = "<log><to>" + to + "</to>";
  if (!uri.empty()) s += "<uri>" + uri + "</uri>";
  if (!mode.empty()) s += "<mode>" + mode + "</mode>";
  return s + "</log>";
}

// Cuts each path down to name and extension, so "/var/log/a.xml" compares as "a.xml". The order is
// kept, but a wrong directory would not show here.
std::vector<std::string> fileNames(const std::vector<qvFileId>& files) {
  std::vector<std::string> names;
  for (const qvFileId& f : files) names.push_back(agentText(f.FileExt()));
  return names;
}

struct LogRun {
  KivoAgentLog log{qvMessenger()};
  std::vector<qvExFull> errors;
  KivoRaised raised;
};

void runLog(LogRun& run, const std::string& xml) {
  // The model is local to this call, so checks made afterwards read what the log itself kept.
  KivoModel model = KivoLoadLogTestModel(xml);
  const KivoNode section = model.getNodes().item(1);
  // A raised error is caught into run.raised, so the log can still be examined after a failed
  // reading. A second runLog on the same LogRun replaces the raised error of the first.
  run.raised = kivoRaised([&] { run.log.initializeLog(section, run.errors); });
}

TEST(AgentLog, SectionsRecordTheirDestinations) {
  // A raised value of 0 means that no error came out. The stores field is the handler count after
  // reading alone, and noLogError is the expected size of the error list.
  const struct {
    std::string body;
    uint16_t raised;
    std::vector<std::string> xml, text;
    int toStdout, kind, stores, noLogError;
  } cases[] = {
      {"", 0, {}, {}, 0, KivoAgentLog::kNotRead, 0, 1},
      {logEntry("uri", "/var/log/a.xml"), 0, {"a.xml"}, {}, 0, KivoAgentLog::kFiles, 0, 0},
      // The file name without directory and extension decides which entry a later one replaces.
      {logEntry("uri", "c:\\a\\log.xml") + logEntry("orbanel", "d:\\log.txt"), 0, {}, {"log.txt"}, 0,
       KivoAgentLog::kTextFiles, 0, 0},
      {logEntry("orbanel", "/x/log.txt") + logEntry("uri", "/y/log.xml"), 0, {"log.xml"}, {}, 0, KivoAgentLog::kFiles,
       0, 0},
      {logEntry("uri", "/x/a.xml") + logEntry("uri", "/x/b.xml") + logEntry("orbanel", "/x/c.txt") +
           logEntry("orbanel", "/y/c.log"),
       0, {"a.xml", "b.xml"}, {"c.txt"}, 0, KivoAgentLog::kTextFiles, 0, 0},
      {logEntry("stdout"), 0, {}, {}, 1, KivoAgentLog::kFiles, 0, 0},
      {logEntry("memory"), 0, {}, {}, 0, KivoAgentLog::kMemory, 1, 0},
      {logEntry("memory") + logEntry("memory", "", "append"), 0, {}, {}, 0, KivoAgentLog::kMemory, 1, 0},
      {logEntry("memory") + logEntry("memory", "", "overwrite"), 0, {}, {}, 0, KivoAgentLog::kMemory, 1, 0},
      // "null" clears what came before it, not what follows.
      {logEntry("uri", "/x/a.xml") + logEntry("memory") + logEntry("stdout") + logEntry("null"), 0, {}, {}, 0,
       KivoAgentLog::kNone, 0, 0},
      {logEntry("null") + logEntry("uri", "/x/a.xml"), 0, {"a.xml"}, {}, 0, KivoAgentLog::kFiles, 0, 0},
      {"<log><uri>/x/a.xml</uri></log>", KivoAgentMsg::kLogWithoutTo, {}, {}, 0, KivoAgentLog::kNotRead, 0, 0},
      {logEntry("Memory"), KivoAgentMsg::kBadValue, {}, {}, 0, KivoAgentLog::kNotRead, 0, 0},
      {logEntry(""), KivoAgentMsg::kBadValue, {}, {}, 0, KivoAgentLog::kNotRead, 0, 0},
      {logEntry("memory", "", "truncate"), KivoAgentMsg::kBadValue, {}, {}, 0, KivoAgentLog::kNotRead, 0, 0},
      {logEntry("uri"), KivoAgentMsg::kLogWithoutUri, {}, {}, 0, KivoAgentLog::kNotRead, 0, 0},
      {logEntry("orbanel"), KivoAgentMsg::kLogWithoutUri, {}, {}, 0, KivoAgentLog::kNotRead, 0, 0},
      {"<log><to>uri</to><uri/></log>", KivoAgentMsg::kBadValue, {}, {}, 0, KivoAgentLog::kNotRead, 0, 0},
      // A bad section stops the reading; what came before it stays recorded.
      {logEntry("uri", "/x/a.xml") + logEntry("bogus") + logEntry("stdout"), KivoAgentMsg::kBadValue, {"a.xml"}, {}, 0,
       KivoAgentLog::kFiles, 0, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    LogRun run;
    runLog(run, logSection(cases[i].body));
    EXPECT_EQ(run.raised.id, cases[i].raised) << run.raised.text;
    // The log counts as done even when a section raised an error, so this value says nothing about
    // success.
    EXPECT_EQ(run.log.logDone(), 1);
    EXPECT_EQ(fileNames(run.log.xmlLogs()), cases[i].xml);
    // The modes run parallel to the XML logs by index, also after an entry was replaced or
    // cleared.
    EXPECT_EQ(run.log.xmlModes().size(), run.log.xmlLogs().size());
    // Between kinds the later entry wins, as log.xml followed by log.txt leaves log.txt. Within
    // the text logs the first one stays: c.txt followed by c.log leaves c.txt.
    EXPECT_EQ(fileNames(run.log.textLogs()), cases[i].text);
    EXPECT_EQ(run.log.toStandardOutput(), cases[i].toStdout);
    // The kind follows the last section read without an error: a file then "null" gives kNone,
    // "null" then a file gives kFiles, and the failing "bogus" leaves the kFiles of the entry
    // before it.
    EXPECT_EQ(run.log.logKind(), cases[i].kind);
    // Only the store is attached by now. Files and standard output are merely noted, so their
    // cases expect 0 handlers here.
    EXPECT_EQ(run.log.messenger().enumerateHandlers().Count(), static_cast<uint32_t>(cases[i].stores));
    EXPECT_EQ(run.log.memoryHandler() != nullptr, cases[i].stores != 0);
    // Stops the case on a wrong size, because the next check reads the first error.
    ASSERT_EQ(run.errors.size(), static_cast<size_t>(cases[i].noLogError));
    if (cases[i].noLogError) {
      EXPECT_EQ(qvExFull(run.errors[0]).FirstResId(), KivoAgentMsg::kNoLogSection);
    }
  }
}

TEST(AgentLog, ModesOfTheXmlLogsAndOfTheStore) {
  LogRun run;
  runLog(run, logSection(logEntry("uri", "/x/a.xml") + logEntry("uri", "/x/b.xml", "overwrite") +
                         logEntry("uri", "/x/c.xml")));
  ASSERT_EQ(run.log.xmlModes().size(), 3u);
  // With no mode given so far, an XML log is opened for reading and writing.
  EXPECT_EQ(run.log.xmlModes()[0].Access(), qvFileMode::kReadWrite);
  EXPECT_EQ(run.log.xmlModes()[1].Access(), qvFileMode::kWrite);
  // The mode stays in force for the sections after it.
  EXPECT_EQ(run.log.xmlModes()[2].Access(), qvFileMode::kWrite);

  // Overwrite replaces the store by an empty one; append keeps the old one with its messages.
  for (const char* mode : {"append", "overwrite"}) {
    SCOPED_TRACE(mode);
    LogRun store;
    runLog(store, logSection(logEntry("memory")));
    // Kept to tell the same store from a new one. After "overwrite" this pointer may no longer be
    // valid, so it is compared in the "append" case only.
    qvMessageHandler* first = store.log.memoryHandler();
    qvMessage m(1, u"kept", qvMessage::kWarning, nullptr, nullptr);
    // Sent between the two readings, so it lands in the first store. A size of 1 afterwards means
    // that store was kept, 0 that an empty one took its place.
    store.log.messenger().sendMessage(m);
    runLog(store, logSection(logEntry("memory", "", mode)));
    ASSERT_EQ(store.log.messenger().enumerateHandlers().Count(), 1u);
    EXPECT_EQ(store.log.memoryHandler()->size(), std::string(mode) == "append" ? 1u : 0u);
    if (std::string(mode) == "append") {
      EXPECT_EQ(store.log.memoryHandler(), first);
    }
  }
}

TEST(AgentLog, OutputMakesTheHandlersAndTheDefaultFillsAGap) {
  const AgentTempDir dir;
  LogRun run;
  runLog(run, logSection(logEntry("uri", dir.file("run.xml")) + logEntry("orbanel", dir.file("trace.txt"))));
  ASSERT_EQ(run.raised.id, 0) << run.raised.text;
  run.log.initOutput();
  ASSERT_EQ(run.log.messenger().enumerateHandlers().Count(), 2u);
  qvMessage m(29244, u"one", qvMessage::kWarning, nullptr, nullptr);
  run.log.messenger().sendMessage(m);
  // Takes the handlers away before the files are read, so that both logs are finished by then.
  run.log.messenger().removeAll();
  // Starts at -1 so that a status that was not filled in cannot pass for success.
  int status = -1;
  EXPECT_EQ(agentRun("xmllint --noent --noout " + dir.file("run.xml"), &status), "");
  EXPECT_EQ(status, 0);
  EXPECT_NE(agentReadFile(dir.file("trace.txt")).find("[29244] warning: one"), std::string::npos);

  // No "log" at all: 29244 in the errors and a store once the default is set up.
  LogRun none;
  runLog(none, logSection(""));
  none.log.initOutput();
  // Reading an empty "log" list only reports an error; the store appears with this call.
  none.log.initDefaultOutput();
  ASSERT_NE(none.log.memoryHandler(), nullptr);
  EXPECT_EQ(none.log.messenger().enumerateHandlers().Count(), 1u);
  // "null" asks for nothing, and gets nothing.
  LogRun null;
  runLog(null, logSection(logEntry("null")));
  // The handler count is 0 here as well, but the kind is kNone and not kNotRead, and no default is
  // added.
  null.log.initDefaultOutput();
  EXPECT_EQ(null.log.messenger().enumerateHandlers().Count(), 0u);
}

TEST(AgentLog, AFileThatCannotBeOpenedLeavesADefaultHandler) {
  const AgentTempDir dir;
  LogRun run;
  // The directory "missing/dir" is not there, so the entry is recorded without trouble and the
  // failure comes only when the file is opened.
  runLog(run, logSection(logEntry("orbanel", dir.file("missing/dir/run.txt"))));
  const KivoRaised output = kivoRaised([&] { run.log.initOutput(); });
  EXPECT_NE(output.id, 0);
  // Standard output takes over: the handler is there, whatever kind of failure it was.
  EXPECT_EQ(run.log.messenger().enumerateHandlers().Count(), 1u);
}

TEST(AgentLog, ThePathCheckRefusesBeforeAnythingIsCreated) {
  const AgentTempDir dir;
  for (const char* to : {"uri", "orbanel"}) {
    SCOPED_TRACE(to);
    LogRun run;
    // rfind with position 0 is a test for a prefix. Neither file of this test lies under "/ok/",
    // so both destinations are refused.
    run.log.setPathCheck([&](const qvString& path) { return agentText(path).rfind(dir.path() + "/ok/", 0) == 0; });
    runLog(run, logSection(logEntry(to, dir.file("elsewhere.xml"))));
    // The refusal already comes while the section is read, before a handler is asked for.
    EXPECT_EQ(run.raised.id, KivoAgentMsg::kPathRefused);
    EXPECT_TRUE(run.log.xmlLogs().empty());
    EXPECT_TRUE(run.log.textLogs().empty());
    // Run in spite of the error, to show that a refused entry leaves nothing behind that could
    // still create a file.
    run.log.initOutput();
    EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere.xml")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere.ent")));
  }
}

}  // namespace
