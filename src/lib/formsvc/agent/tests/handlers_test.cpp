// The three message handlers: text log lines (checked by a regular expression of the line's
// layout under a fixed TZ), the XML log read back by xmllint (the two-file pair with
// --noent, and the standard-output form), and the in-memory store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "lib/forms/tests/raised.h"
#include "lib/formsvc/agent/agent_ids.h"
#include "lib/formsvc/agent/message_handlers.h"
#include "lib/formsvc/agent/tests/agent_fixture.h"
#include "lib/platform/environment.h"

namespace {

// The layout of every line: "dddd/dd/dd dd:dd:dd PROGRAM: [ID] SEVERITY: TEXT" on one line,
// SEVERITY one of the three words or empty.
bool hasLineLayout(const std::string& line) {
  // In the shape a 'd' stands for one digit, and other characters must match exactly. The date and
  // time take the first 20 characters of a line.
  const std::string shape = "dddd/dd/dd dd:dd:dd ";
  // The length is checked first because the loop below indexes the line up to the length of the
  // shape.
  if (line.size() < shape.size() || line.find_first_of("\r\n") != std::string::npos) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i]) return false;
  }
  // The program name may be any text, so it is taken to end at the first ": [" after the time. A
  // similar piece later in the message text does not matter.
  const size_t open = line.find(": [", shape.size());
  if (open == std::string::npos) return false;
  size_t at = open + 3;
  const size_t digits = at;
  while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
  // At least one digit is needed. The scan stops at the end of the line at the latest, so compare
  // gets a valid position and a cut-off line simply fails.
  if (at == digits || line.compare(at, 2, "] ") != 0) return false;
  at += 2;
  // The last word is the empty severity: after "[5] " the line goes straight on with ": ", as in
  // "[5] : odd".
  for (const char* word : {"information: ", "warning: ", "fatal error: ", ": "})
    if (line.compare(at, std::strlen(word), word) == 0) return true;
  return false;
}

// A last line without a line break still counts, and an empty text gives no lines. A carriage
// return stays in its line, where hasLineLayout refuses it.
std::vector<std::string> logLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TextLog, LineOfOneEntry) {
  // Each line break character or tab becomes one space, so "a\r\n2001" turns into "a", two spaces
  // and "2001". The context follows in brackets, or is left out when empty. In May the CET zone is
  // two hours ahead of UTC, so 12:03:59Z shows as 14:03:59 and 23:30Z as 01:30 the next day. EST
  // is five hours behind, so 02:00Z on 1 January falls in the previous year.
  const struct {
    const char* zone;
    const char* date;
    const char* time;
    uint32_t id;
    uint32_t severity;
    const char* text;
    const char* context;
    const char* line;
  } cases[] = {
      {"UTC0", "2001-05-17", "14:03:59", 29210, 4, "bad value", "",
       "2001/05/17 14:03:59 /opt/bin/agent: [29210] fatal error: bad value"},
      {"UTC0", "2001-05-17", "14:03:59", 29210, 4, "bad value", "job 7",
       "2001/05/17 14:03:59 /opt/bin/agent: [29210] fatal error: bad value (job 7)"},
      {"UTC0", "2001-05-17", "14:03:59", 5, 3, "odd", "", "2001/05/17 14:03:59 /opt/bin/agent: [5] : odd"},
      {"UTC0", "2001-05-17", "14:03:59", 5, 1, "i", "", "2001/05/17 14:03:59 /opt/bin/agent: [5] information: i"},
      {"UTC0", "2001-05-17", "14:03:59", 5, 2, "w", "", "2001/05/17 14:03:59 /opt/bin/agent: [5] warning: w"},
      // A text with line breaks cannot start a line of its own.
      {"UTC0", "2001-05-17", "14:03:59", 5, 2, "a\r\n2001/01/01 00:00:00 x: [1] information: forged\tb", "c\nd",
       "2001/05/17 14:03:59 /opt/bin/agent: [5] warning: a  2001/01/01 00:00:00 x: [1] information: forged b (c d)"},
      // Given in local time, shown in local time.
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2001-05-17", "12:03:59Z", 1, 1, "t", "",
       "2001/05/17 14:03:59 /opt/bin/agent: [1] information: t"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2001-05-17", "14:03:59+02:00", 1, 1, "t", "",
       "2001/05/17 14:03:59 /opt/bin/agent: [1] information: t"},
      // One instant: a UTC time late in the day is the next local day.
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2001-05-17", "23:30:00Z", 1, 1, "t", "",
       "2001/05/18 01:30:00 /opt/bin/agent: [1] information: t"},
      {"EST5EDT,M3.2.0,M11.1.0", "2001-01-01", "02:00:00Z", 1, 1, "t", "",
       "2000/12/31 21:00:00 /opt/bin/agent: [1] information: t"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // The zone has to be in force before the date and time are built and stay so until the line is
    // made, because times are shown in local time.
    const AgentZone zone(cases[i].zone);
    ISODate date(agentQ(cases[i].date));
    ISOTime time(agentQ(cases[i].time));
    const qvMessageData data(cases[i].id, agentQ(cases[i].text), cases[i].severity, &date, &time);
    const std::string line = agentText(qvTextLogLine(data, qvString(u"/opt/bin/agent"), agentQ(cases[i].context)));
    EXPECT_EQ(line, cases[i].line);
    // This also holds for the text with a forged entry inside, as the whole of it stays behind the
    // real id and severity.
    EXPECT_TRUE(hasLineLayout(line));
  }
}

TEST(TextLog, FileKeepsItsContentAndTakesOneLineAnEntry) {
  const AgentTempDir dir;
  const std::string path = dir.file("agent.log");
  agentWriteFile(path, "earlier line\n");
  // The second run opens the same file with a new handler, which must add to the end and not start
  // over.
  for (int run = 0; run < 2; ++run) {
    qvMessageHandlerOrbanel handler(qvFileId(agentQ(path)));
    EXPECT_EQ(agentText(handler.getOpenFileName()), agentText(qvFileId(agentQ(path)).UserName()));
    EXPECT_EQ(handler.getOpenFileMode().Access(), qvFileMode::kReadWrite);
    // One message with two entries gives two lines. The break inside "first\nsecond" must not make
    // a third, or the counts below would be off.
    qvMessage m(29210, u"first\nsecond", qvMessage::kFatalError, nullptr, nullptr);
    m.insertMessage(7, u"more", qvMessage::kWarning, nullptr, nullptr);
    handler.sendMessage(m);
    // Flushed at once: a reader sees the lines while the handler lives.
    EXPECT_EQ(logLines(agentReadFile(path)).size(), 3u + 2u * static_cast<unsigned>(run));
  }
  const std::vector<std::string> lines = logLines(agentReadFile(path));
  // One earlier line and two runs of two lines each.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "earlier line");
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(hasLineLayout(lines[i])) << lines[i];
  EXPECT_NE(lines[1].find(": [29210] fatal error: first second"), std::string::npos);
  EXPECT_NE(lines[2].find(": [7] warning: more"), std::string::npos);
}

// An environment whose program lives somewhere else than this test.
class ElsewhereEnvironment : public qvMsEnvironment {
 public:
  qvFileId ExecutablePath() override { return qvFileId(qvString(u"/opt/bin/agent")); }
};

// The program of every line: the installed environment's, else the running program's own
// file, never an empty one.
TEST(TextLog, NamesTheProgramWithAndWithoutAnEnvironment) {
  ElsewhereEnvironment elsewhere;
  // On Linux this link names the file of the running process, which is the name expected when no
  // environment is installed.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const struct {
    qvEnvironment* environment;
    std::string program;
  } cases[] = {{nullptr, self}, {&elsewhere, "/opt/bin/agent"}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const AgentTempDir dir;
    const std::string path = dir.file("agent.log");
    // The default environment is shared by the whole process, so it is saved here and put back
    // before any assertion can leave the test.
    qvEnvironment* const before = qvEnvironment::Default();
    qvEnvironment::Default(cases[i].environment);
    {
      // The handler lives in a block of its own, so that it is both used and destroyed while the
      // chosen environment is still installed.
      qvMessageHandlerOrbanel handler(qvFileId(agentQ(path)));
      handler.sendMessage(qvMessage(5, u"hello", qvMessage::kInformation, nullptr, nullptr));
    }
    qvEnvironment::Default(before);
    const std::vector<std::string> lines = logLines(agentReadFile(path));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(hasLineLayout(lines[0])) << lines[0];
    // The blank in front ties the program to the end of the time, so a longer path that merely
    // ends in the expected one does not match.
    EXPECT_NE(lines[0].find(" " + cases[i].program + ": [5] information: hello"), std::string::npos) << lines[0];
  }
}

// One XPath value of the file, entities expanded; "?" when xmllint fails.
std::string xpath(const std::string& expression, const std::string& file) {
  // The expression is put between single quotes for the shell, so strings inside it must use
  // double quotes. The file name goes in unquoted and must not hold blanks.
  int status = -1;
  std::string out = agentRun("xmllint --noent --xpath '" + expression + "' " + file, &status);
  if (status != 0) return "?";
  // Drops just the one line break at the end of the output; breaks inside the value are kept.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

int xmlMessageCount(const std::string& file) {
  const std::string out = xpath("count(//message)", file);
  // A file that cannot be parsed gives -1, which no expected count equals, so it cannot pass for
  // an empty log.
  return out == "?" ? -1 : std::atoi(out.c_str());
}

// Messages whose texts need escaping and hold line breaks.
void sendAwkward(qvMessageHandler& handler, int n) {
  for (int i = 0; i < n; ++i) {
    // Holds what could break the file if written raw: markup characters, the end mark of a CDATA
    // section and a closing tag. The ids count up from 29210, so the second message has 29211.
    qvMessage m(29210 + static_cast<uint32_t>(i), u"a < b & \"c\" ]]> \n</log>", qvMessage::kWarning, nullptr, nullptr);
    handler.sendMessage(m);
  }
}

TEST(XmlLog, FilePairReadsBackWithItsEntity) {
  const AgentTempDir dir;
  const std::string main = dir.file("run.xml");
  // This mode keeps an existing log and adds to it, unlike WriteText, which is used further down.
  const qvFileMode update(qvFileMode::kReadWrite, qvFileMode::kText, qvFileMode::kNoRule, qvFileMode::kPermanent);
  {
    qvMessageHandlerXML handler(qvFileId(agentQ(main)), update);
    // The context needs escaping as well, and it has to be set before the messages that should
    // carry it.
    handler.setAppContext(qvString(u"job <1>"));
    EXPECT_EQ(agentText(handler.getOpenFileName()), agentText(qvFileId(agentQ(main)).UserName()));
    sendAwkward(handler, 3);
    // Whole while the log is still open.
    EXPECT_EQ(xmlMessageCount(main), 3);
  }
  int status = -1;
  // With --noout xmllint prints nothing for a well-formed document, so any output here is a
  // complaint.
  EXPECT_EQ(agentRun("xmllint --noent --noout " + main, &status), "");
  EXPECT_EQ(status, 0);
  // The text must come back character for character, including the line break and the CDATA end
  // mark.
  EXPECT_EQ(xpath("string(//message[1]/text)", main),
            "a < b & \"c\" ]]> \n</log>");
  EXPECT_EQ(xpath("name(//message[1]/*[1])", main), "appContext");
  EXPECT_EQ(xpath("string(//message[2]/msgId)", main), "29211");
  EXPECT_EQ(xpath("string(//message[3]/severity)", main), "WARNING");
  // Update mode keeps the earlier entries.
  {
    qvMessageHandlerXML handler(qvFileId(agentQ(main)), update);
    sendAwkward(handler, 2);
  }
  // Three entries from the first handler and two from the second, which was given a new object but
  // the same file.
  EXPECT_EQ(xmlMessageCount(main), 5);
  // The pair moves together: the entity is named without a directory.
  EXPECT_NE(agentReadFile(main).find("SYSTEM \"run.ent\""), std::string::npos) << agentReadFile(main);
  const AgentTempDir other;
  // Both files have to move. The main file finds its entity beside itself, so the count of 5 shows
  // that no old directory is built in.
  std::filesystem::rename(main, other.file("run.xml"));
  std::filesystem::rename(dir.file("run.ent"), other.file("run.ent"));
  EXPECT_EQ(xmlMessageCount(other.file("run.xml")), 5);
  // Overwrite starts again; without a context there is no appContext.
  {
    qvMessageHandlerXML handler(qvFileId(agentQ(other.file("run.xml"))), qvFileMode::WriteText());
    sendAwkward(handler, 1);
  }
  // One, not six: the five earlier entries are gone from the pair.
  EXPECT_EQ(xmlMessageCount(other.file("run.xml")), 1);
  EXPECT_EQ(xpath("name(//message[1]/*[1])", other.file("run.xml")), "msgId");
}

// Standard output taken to a file for the life of the handler.
TEST(XmlLog, StandardOutputIsOneDocumentOnceTheHandlerGoes) {
  const AgentTempDir dir;
  const std::string out = dir.file("stdout.xml");
  // Empties the buffer while it still belongs to the real output; otherwise earlier test output
  // would end up in the file and spoil the document.
  std::fflush(stdout);
  // Keeps a second descriptor for the real standard output, so that it can be restored after the
  // handler has gone.
  const int saved = dup(1);
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  dup2(fd, 1);
  close(fd);
  {
    // The constructor takes a stream even when, as here, the output goes to standard output. It is
    // declared first and so outlives the handler.
    qvStreamFile unused;
    qvMessageHandlerXML handler(unused, 1, qvFileMode::WriteText());
    sendAwkward(handler, 4);
  }
  // Whatever is still buffered must reach the file before descriptor 1 is switched back, or the
  // end of the document would be missing.
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  int status = -1;
  // No --noent is needed here: this form is one document without a separate entity file. It is
  // checked after the block because the document is complete once the handler is destroyed.
  EXPECT_EQ(agentRun("xmllint --noout " + out, &status), "");
  EXPECT_EQ(status, 0) << agentReadFile(out);
  EXPECT_EQ(xmlMessageCount(out), 4);
}

TEST(Store, KeepsEveryMessageInOrder) {
  qvMessageHandlerStore store;
  EXPECT_EQ(store.supportsRead(), 1);
  EXPECT_EQ(store.supportsWrite(), 1);
  EXPECT_EQ(store.size(), 0u);
  for (uint32_t id : {29230u, 29231u, 29245u}) {
    qvMessage m(id, u"t", qvMessage::kWarning, nullptr, nullptr);
    store.sendMessage(m);
  }
  ASSERT_EQ(store.size(), 3u);
  // Indexes start at 1, so the three messages are 1 to 3 in the order they were sent.
  EXPECT_EQ(store[1][1]->getId(), 29230u);
  EXPECT_EQ(store[3][1]->getId(), 29245u);
  // Reaches the const form of the index operator, which must find the same messages and refuse the
  // same indexes.
  const qvMessageHandlerStore& constant = store;
  EXPECT_EQ(constant[2][1]->getId(), 29231u);
  // Both ends of the range with three messages held: 0 and 4 lie just outside it and raise, 1 and
  // 3 are the first and last valid ones.
  const struct {
    uint32_t index;
    uint16_t raised;
  } indexes[] = {{0, KivoAgentMsg::kBadIndex}, {4, KivoAgentMsg::kBadIndex}, {1, 0}, {3, 0}};
  for (const auto& c : indexes) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(kivoRaised([&] { (void)store[c.index]; }).id, c.raised);
    EXPECT_EQ(kivoRaised([&] { (void)constant[c.index]; }).id, c.raised);
  }
}

TEST(Handlers, HandlesFromWrapsCheckTheKind) {
  const AgentTempDir dir;
  qvMessageHandlerStore store;
  qvMessageHandlerOrbanel text(qvFileId(agentQ(dir.file("a.log"))));
  qvMessageHandlerXML xml(qvFileId(agentQ(dir.file("a.xml"))), qvFileMode::WriteText());
  EXPECT_EQ(text.supportsRead(), 0);
  EXPECT_EQ(xml.supportsRead(), 0);
  EXPECT_EQ(text.supportsWrite(), 1);
  EXPECT_EQ(xml.supportsWrite(), 1);
  // Each row passes one handler through a plain wrap to all three handle types. Just the type that
  // matches the object behind the wrap accepts it; the other two raise.
  const struct {
    const qvObjWrap* from;
    uint16_t store, text, xml;
  } cases[] = {
      {&store, 0, KivoAgentMsg::kWrongObjectKind, KivoAgentMsg::kWrongObjectKind},
      {&text, KivoAgentMsg::kWrongObjectKind, 0, KivoAgentMsg::kWrongObjectKind},
      {&xml, KivoAgentMsg::kWrongObjectKind, KivoAgentMsg::kWrongObjectKind, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kivoRaised([&] { qvMessageHandlerStore h(*cases[i].from); }).id, cases[i].store);
    EXPECT_EQ(kivoRaised([&] { qvMessageHandlerOrbanel h(*cases[i].from); }).id, cases[i].text);
    EXPECT_EQ(kivoRaised([&] { qvMessageHandlerXML h(*cases[i].from); }).id, cases[i].xml);
  }
  // A null wrap has no kind to check, so each handle type accepts it without raising and is null
  // itself.
  const qvObjWrap null;
  EXPECT_TRUE(qvMessageHandlerStore(null).isNull());
  EXPECT_TRUE(qvMessageHandlerOrbanel(null).isNull());
  EXPECT_TRUE(qvMessageHandlerXML(null).isNull());
}

}  // namespace
