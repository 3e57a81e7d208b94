// The messaging table of a configuration: which caught errors are sent with a lower
// severity, dropped, or raised again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/dom/qvdom.h"
#include "lib/forms/kivomessaging.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/testing/proto_test_model.h"
#include "lib/forms/tests/raised.h"
#include "lib/platform/memory_stream.h"

namespace {

// Records each message it receives as "severity:id,id,...".
class SentImpl : public qvMessageHandlerImpl {
 public:
  // The log is borrowed, not owned. The table test declares its vector before the messenger, so
  // the vector is still there when the messenger and its handler are destroyed.
  explicit SentImpl(std::vector<std::string>* log) : log_(log) {}
  void sendMessage(const qvMessage& m) override {
    std::string line = std::to_string(m.getSeverity()) + ":";
    // Entries count from 1, so the last one is m[count()] and takes no comma after it: a warning
    // with two entries reads "2:29202,29185".
    for (uint32_t i = 1; i <= m.count(); ++i) line += std::to_string(m[i]->getId()) + (i < m.count() ? "," : "");
    log_->push_back(line);
  }

 private:
  std::vector<std::string>* log_;
};

class Sent : public qvMessageHandler {
 public:
  explicit Sent(std::vector<std::string>* log) : qvMessageHandler(qvObjWrap(new SentImpl(log))) {}
  void sendMessage(const qvMessage& m) override { impl().sendMessage(m); }
};

// Entries are links, whose text is a text node child: name "msgId" or "severity".
std::string entry(const char* id, const char* severity) {
  // A null argument leaves the link out altogether, while "" writes a link without text. The table
  // has a row for each, and both expect the error to be raised again.
  std::string e = "<entry>";
  if (id) e += std::string("<link name='msgId'>") + id + "</link>";
  if (severity) e += std::string("<link name='severity'>") + severity + "</link>";
  return e + "</entry>";
}

// The text may be a temporary of the caller, because it is parsed before this returns.
KivoModel loadConfig(const std::string& document) {
  qvFixedMemoryStreamFile text(document.c_str(), static_cast<uint32_t>(document.size()));
  qvDomDocument doc = qvDomDocument::load(text, 0);
  KivoModel model(new KivoProtoTestModelImpl(doc));
  model.getImpl()->loadChildren(doc, qvString());
  return model;
}

// Of two entries with the same id the later one wins: WARNING then IGNORE sends nothing, and the
// other way round "2:29202" is sent. Only the first id of an error is matched, so an entry for
// 29185 does not catch {29202, 29185}, but one for 29202 sends both ids in one message.
TEST(CheckMessaging, Table) {
  const std::string ignored = entry("29202", "IGNORE");
  const struct {
    std::string section;  // the content of <cfg>
    std::vector<uint16_t> ids;
    uint16_t raised;  // 0: handled
    std::vector<std::string> sent;
  } cases[] = {
      {"<messaging>" + entry("29202", "WARNING") + ignored + "</messaging>", {29202}, 0, {}},
      {"<messaging>" + ignored + entry("29202", "WARNING") + "</messaging>", {29202}, 0, {"2:29202"}},
      {"<messaging>" + entry("29202", "INFORMATION") + "</messaging>", {29202}, 0, {"1:29202"}},
      {"<messaging>" + entry("29185", "WARNING") + "</messaging>", {29202, 29185}, 29202, {}},
      {"<messaging>" + entry("29202", "WARNING") + "</messaging>", {29202, 29185}, 0, {"2:29202,29185"}},
      {"<messaging>" + entry("29202abc", "WARNING") + "</messaging>", {29202}, 0, {"2:29202"}},
      {"<messaging>" + entry("29202", "warning") + "</messaging>", {29202}, 29210, {}},
      {"<messaging>" + entry("29202", "FATAL_ERROR") + "</messaging>", {29202}, 29202, {}},
      {"<messaging>" + entry("29202", "") + "</messaging>", {29202}, 29202, {}},
      {"<messaging>" + entry("29202", nullptr) + "</messaging>", {29202}, 29202, {}},
      // The search from the end stops at an entry without an id.
      {"<messaging>" + entry("29202", "WARNING") + entry(nullptr, "IGNORE") + "</messaging>", {29202}, 29202, {}},
      {"<other/>", {29202}, 29202, {}},
      {"<messaging/>", {29202}, 29202, {}},
      {"<messaging>" + ignored + "</messaging>", {}, 0, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    KivoModel model = loadConfig("<cfg>" + cases[i].section + "</cfg>");
    std::vector<std::string> sent;
    qvMessenger messenger(new Sent(&sent), u"test");
    qvExFull error;
    // The ids keep their order: the first one pushed is the first entry of the message sent, and
    // the one raised when no entry applies. With no ids at all the error is empty and counts as
    // handled.
    for (uint16_t id : cases[i].ids) error.Insert(qvExFull(id), 1);
    const KivoRaised r = kivoRaised([&] { messenger.checkMessaging(u"cfg", model, error); });
    EXPECT_EQ(r.id, cases[i].raised);
    // 29210 stands for a severity word that is not known, here "warning" in lower case, so its
    // text must name that word.
    if (r.id == 29210) {
      EXPECT_NE(r.text.find("warning"), std::string::npos) << r.text;
    }
    EXPECT_EQ(sent, cases[i].sent);
    // The caller's error stays as it was.
    EXPECT_EQ(error.Count(), cases[i].ids.size());
  }
}

// With neither a model to look in nor a handler to send to, the error must come back to the caller
// and not be lost.
TEST(CheckMessaging, WithoutAModelTheErrorIsRaisedAgain) {
  qvMessenger messenger;
  qvExFull error(29202);
  KivoModel none;
  EXPECT_EQ(kivoRaised([&] { messenger.checkMessaging(u"cfg", none, error); }).id, 29202);
}

}  // namespace
