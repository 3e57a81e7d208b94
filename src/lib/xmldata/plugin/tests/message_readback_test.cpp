// Reading back kept messages: the count and the longest text, each entry's fields, the
// instant with its NUL in a 64-byte buffer, and indexes out of range.
#include "lib/xmldata/plugin/message_readback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/formsvc/agent/message_handlers.h"

namespace {

// A messenger whose first handler writes elsewhere and whose second keeps what it gets.
struct KeptMessages {
  qvMessenger messenger;
  qvMessageHandler* store = nullptr;
  KeptMessages() {
    store = new qvMessageHandlerStore();
    messenger.addHandler(store, qvString(u"test"));
  }
  // Goes through the messenger instead of writing to the store directly, so the tests read back
  // what the handler kept from a sent message.
  void Send(uint32_t id, const char* text, uint32_t severity) {
    qvMessage m(id, qvString(text, nullptr), severity, nullptr, nullptr);
    messenger.sendMessage(m);
  }
};

TEST(MessageReadback, CountAndLongestTextThenEachMessage) {
  KeptMessages kept;
  kept.Send(29210, "short", 4);
  kept.Send(29237, "the longest text of all", 1);
  qvMessageHandler* memory = kept.store;
  unsigned id = 99, severity = 99, length = 99;
  // Index -1 asks for the summary: the return value is the number of messages, and length is that
  // of the longest text without its NUL, here 23. The 99s show that id and severity are
  // overwritten with 0.
  EXPECT_EQ(qvXMLReadMessage(kept.messenger, memory, -1, &id, &severity, &length, nullptr, nullptr), 2u);
  EXPECT_EQ(length, std::strlen("the longest text of all"));
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(severity, 0u);

  char when[kXMLTransDateTimeSize];
  std::memset(when, '#', sizeof when);
  // Sized from the summary call, which must therefore come first: 23 characters and the NUL.
  std::string text(length + 1, '#');
  // Indexes count from 1 in the order sent, and 1 is returned for the one message read.
  EXPECT_EQ(qvXMLReadMessage(kept.messenger, memory, 1, &id, &severity, &length, when, text.data()), 1u);
  EXPECT_EQ(id, 29210u);
  EXPECT_EQ(severity, 4u);
  EXPECT_STREQ(text.c_str(), "short");
  // Asserted, since building a string from the buffer below would run past its end without a NUL;
  // the '#' filling keeps a leftover zero from passing as one.
  ASSERT_NE(std::memchr(when, '\0', sizeof when), nullptr) << "the instant ends with its NUL";
  EXPECT_TRUE(std::regex_match(std::string(when), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d.*)"))) << when;

  // Without a text buffer only the length is given.
  EXPECT_EQ(qvXMLReadMessage(kept.messenger, memory, 2, &id, &severity, &length, nullptr, nullptr), 1u);
  EXPECT_EQ(length, std::strlen("the longest text of all"));
  // id still held 29210 from the read before, so 0 shows it was reset.
  EXPECT_EQ(id, 0u);
}

TEST(MessageReadback, IndexesOutsideTheMessagesAreRefused) {
  KeptMessages kept;
  kept.Send(29236, "done", 1);
  qvMessageHandler* memory = kept.store;
  char text[32];
  // With one message kept, 0 and -2 lie either side of the summary index and 2 is just past the
  // end.
  for (int index : {0, -2, 2, 1000}) {
    try {
      qvXMLReadMessage(kept.messenger, memory, index, nullptr, nullptr, nullptr, nullptr, text);
      ADD_FAILURE() << "index " << index << " was read";
    } catch (const qvExFull& e) {
      EXPECT_EQ(e.FirstResId(), 16984) << "index " << index;
    }
  }
}

TEST(MessageReadback, NoStoreCountsNothing) {
  KeptMessages kept;
  kept.Send(29236, "done", 1);
  qvMessageHandler* memory = nullptr;
  unsigned length = 7;
  // A null store counts as empty, even though the messenger's own handler holds a message; length
  // drops from 7 to 0.
  EXPECT_EQ(qvXMLReadMessage(kept.messenger, memory, -1, nullptr, nullptr, &length, nullptr, nullptr), 0u);
  EXPECT_EQ(length, 0u);
  EXPECT_THROW(qvXMLReadMessage(kept.messenger, memory, 1, nullptr, nullptr, nullptr, nullptr, nullptr), qvExFull);
}

}  // namespace
