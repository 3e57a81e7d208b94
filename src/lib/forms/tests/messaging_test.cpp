// Messages, entries, handlers and the messenger: severities, replay of kept messages to
// handlers added later, ownership and the handler defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/forms/kivomessaging.h"
#include "lib/forms/tests/raised.h"

namespace {

// Records, per handler, the first entry's id of every message it receives.
class RecordingHandlerImpl : public qvMessageHandlerImpl {
 public:
  explicit RecordingHandlerImpl(std::vector<uint32_t>* log) : log_(log) {}
  // Indexing a message outside 1 to count() gives null, so a message without entries is logged as
  // 0 instead of being dereferenced.
  void sendMessage(const qvMessage& message) override { log_->push_back(message[1] ? message[1]->getId() : 0); }

 private:
  std::vector<uint32_t>* log_;
};

class RecordingHandler : public qvMessageHandler {
 public:
  explicit RecordingHandler(std::vector<uint32_t>* log) : qvMessageHandler(qvObjWrap(new RecordingHandlerImpl(log))) {}
  void sendMessage(const qvMessage& message) override { impl().sendMessage(message); }
};

// The severity of a message is the highest among its entries, not the latest: {2, 1, 4, 1} gives
// 4. Without entries it is 0.
TEST(Messaging, EntriesAndSeverity) {
  const struct {
    std::vector<uint32_t> severities;
    uint32_t expected;
  } cases[] = {
      {{}, 0},
      {{2, 1, 4}, 4},
      {{2, 1, 4, 1}, 4},
      {{1, 2}, 2},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    qvMessage m;
    // The id is made from the severity, so {2, 1, 4} gives ids 102, 101 and 104 and the first
    // entry can be told by its id. The blanks around the text must be gone when it is read back.
    for (uint32_t s : cases[i].severities) m.insertMessage(100 + s, u"  text  ", s, nullptr, nullptr);
    EXPECT_EQ(m.getSeverity(), cases[i].expected);
    EXPECT_EQ(m.count(), cases[i].severities.size());
    EXPECT_EQ(m[0], nullptr);
    EXPECT_EQ(m[m.count() + 1], nullptr);
    if (m.count()) {
      EXPECT_EQ(m[1]->getId(), 100 + cases[i].severities[0]);
      EXPECT_EQ(kivoText(m[1]->getText()), "text");
    }
  }
}

TEST(Messaging, DateAndTimeOfAnEntry) {
  ISODate date(qvString(u"2026-03-04"));
  ISOTime time(qvString(u"05:06:07.089Z"));
  const qvMessage m(7, u"x", qvMessage::kWarning, &date, &time);
  // A date and a time passed in are used as they are, joined by "T", with the milliseconds and the
  // "Z" kept.
  EXPECT_EQ(kivoText(m[1]->getDateTime()), "2026-03-04T05:06:07.089Z");
  // Made now: the date part has the ISO layout and "T" stands after it.
  const qvMessage now(7, u"x", qvMessage::kWarning, nullptr, nullptr);
  const std::string text = kivoText(now[1]->getDateTime());
  // Twenty characters are the least for a date, "T", the time to the second and one more
  // character, as in a closing "Z". ASSERT ends the test here, so the indexes below do not run
  // past a short text.
  ASSERT_GE(text.size(), 20u) << text;
  EXPECT_EQ(text[4], '-');
  EXPECT_EQ(text[10], 'T');
  EXPECT_EQ(text[13], ':');
}

TEST(Messaging, FromAnExceptionAndAFormat) {
  qvExFull e(29202);
  // The inserted item comes second, and the message makes one entry for each item in that order,
  // all with the severity given.
  e.Insert(qvExFull(29185), 1);
  const qvMessage m(e, qvMessage::kInformation, nullptr, nullptr);
  ASSERT_EQ(m.count(), 2u);
  EXPECT_EQ(m[1]->getId(), 29202u);
  EXPECT_EQ(m[2]->getId(), 29185u);
  EXPECT_FALSE(m[1]->getText().IsEmpty());
  EXPECT_EQ(m.getSeverity(), qvMessage::kInformation);

  // An item without an id stops the insertion; the entries before it stay.
  qvExFull mixed(29202);
  mixed.Insert(qvExFull(qvFormat(qvString(u"no id"))), 1);
  qvMessage partial;
  // The items go in one by one, with no rollback: 29202 is already an entry when the item made
  // from plain text raises, so the count stays 1.
  EXPECT_NE(kivoRaised([&] { partial.insertMessage(mixed, qvMessage::kWarning, nullptr, nullptr); }).text.find("Invalid message Id."),
            std::string::npos);
  EXPECT_EQ(partial.count(), 1u);

  qvFormatPos format(29201, qvString(u"5"));
  format << qvString(u"font");
  const qvMessage f(format, qvMessage::kFatalError, nullptr, nullptr);
  EXPECT_NE(kivoText(f[1]->getText()).find("5"), std::string::npos);
  // This format is built from a text instead of an id. It raises before an entry is made, so the
  // message stays empty.
  qvFormatPos noId(qvString(u"text %0"), qvString(u"a"));
  qvMessage none;
  EXPECT_FALSE(kivoRaised([&] { none.insertMessage(noId, 1, nullptr, nullptr); }).text.empty());
  EXPECT_EQ(none.count(), 0u);
}

// A typed handle made from a general one checks the kind of object behind it: another kind raises
// 16985, while a null handle is accepted and the right kind works as usual.
TEST(Messaging, HandleKindsAreChecked) {
  const qvMessage m;
  const qvMessenger messenger;
  EXPECT_EQ(kivoRaised([&] { qvMessenger{qvObjWrap(m)}; }).id, 16985);
  EXPECT_EQ(kivoRaised([&] { qvMessage{qvObjWrap(messenger)}; }).id, 16985);
  EXPECT_EQ(kivoRaised([&] { qvMessageData{qvObjWrap(m)}; }).id, 16985);
  EXPECT_EQ(kivoRaised([&] { qvMessage{qvObjWrap()}; }).id, 0);
  EXPECT_EQ(qvMessenger(qvObjWrap(messenger)).getSeverity(), 0u);
}

// Messages sent while there is no handler are kept, and each handler added later gets them in the
// order they were sent. The messenger's own severity is the highest it has seen, so the fatal
// error of message 2 still shows after the milder fourth message and after removeAll.
TEST(Messaging, KeptMessagesReplayToLaterHandlers) {
  std::vector<uint32_t> first, second;
  qvMessenger messenger;
  for (uint32_t id : {1u, 2u, 3u}) {
    qvMessage m(id, u"t", id == 2 ? qvMessage::kFatalError : qvMessage::kWarning, nullptr, nullptr);
    messenger.sendMessage(m);
  }
  messenger.addHandler(new RecordingHandler(&first), u"c1");
  EXPECT_EQ(first, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_TRUE(second.empty());
  messenger.addHandler(new RecordingHandler(&second), u"c2");
  qvMessage fourth(4, u"t", qvMessage::kInformation, nullptr, nullptr);
  messenger.sendMessage(fourth);
  EXPECT_EQ(first, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(second, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(messenger.getSeverity(), qvMessage::kFatalError);

  // The fourth was sent to handlers, so a third handler gets only the three kept ones.
  std::vector<uint32_t> third;
  messenger.addHandler(new RecordingHandler(&third), u"c3");
  EXPECT_EQ(third, (std::vector<uint32_t>{1, 2, 3}));
  ASSERT_EQ(messenger.enumerateHandlers().Count(), 3u);
  EXPECT_EQ(kivoText(messenger.enumerateHandlers()[1]->getAppContext()), "c2");

  // Handlers count from 0, so with three of them index 3 is out of range and changes nothing.
  // Removing index 0 moves "c2" to the front.
  messenger.removeHandler(3);
  EXPECT_EQ(messenger.enumerateHandlers().Count(), 3u);
  messenger.removeHandler(0);
  ASSERT_EQ(messenger.enumerateHandlers().Count(), 2u);
  EXPECT_EQ(kivoText(messenger.enumerateHandlers()[0]->getAppContext()), "c2");
  messenger.removeAll();
  EXPECT_EQ(messenger.enumerateHandlers().Count(), 0u);
  EXPECT_EQ(messenger.getSeverity(), qvMessage::kFatalError);
}

TEST(Messaging, ContextAndHandlerDefaults) {
  std::vector<uint32_t> log;
  const qvMessenger messenger(new RecordingHandler(&log), u"context");
  qvMessageHandler* h = messenger.enumerateHandlers()[0];
  EXPECT_EQ(kivoText(h->getAppContext()), "context");
  EXPECT_EQ(h->size(), 0u);
  // RecordingHandler overrides only sendMessage, so these calls reach the base class, which raises
  // 29202 for reading, writing and indexing.
  EXPECT_EQ(kivoRaised([&] { h->supportsRead(); }).id, 29202);
  EXPECT_EQ(kivoRaised([&] { h->supportsWrite(); }).id, 29202);
  EXPECT_EQ(kivoRaised([&] { (*h)[1]; }).id, 29202);
  // as_const selects the const overload of the index operator, which must raise just as the other
  // one does.
  EXPECT_EQ(kivoRaised([&] { std::as_const(*h)[1]; }).id, 29202);
  // A handler gets its context from the messenger it is added to, so one that was never added has
  // a null context.
  RecordingHandler fresh(&log);
  EXPECT_TRUE(fresh.getAppContext().IsNull());
}

}  // namespace
