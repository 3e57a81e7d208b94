// The message list over an inbox: form prefixes, message types, unread messages, batches,
// positions and deletion.
#include <gtest/gtest.h>

#include "lib/formsexchange/tests/fx_test_support.h"

namespace {

// Reads the list to its end and collects the subjects in the order given. Next hands out each
// message with a reference, which is released once the subject has been copied.
std::vector<std::string> Walk(qvFxMsgList& list) {
  std::vector<std::string> subjects;
  while (qvEmDoc* d = list.Next()) {
    subjects.push_back(FxUtf8(static_cast<qvString>(*d)));
    d->RemoveRef();
  }
  return subjects;
}

// Four messages arrive, of which "Hello" has no form prefix and is expected in no case. The
// invoice is marked as read, so the unread cases leave it out. With a batch of 2 the list needs
// two rounds and must give the same result as a single listing.
TEST(FxMsgList, FiltersByPrefixTypeAndReadFlag) {
  struct {
    const char* type;
    int unreadOnly;
    long batch;
    std::vector<std::string> expect;
  } cases[] = {
      {"", 0, -1, {"QVM:Order 1", "FPK:Form:Invoice", "QVM:"}},
      {"Order", 0, -1, {"QVM:Order 1"}},
      {"Invoice", 0, -1, {"FPK:Form:Invoice"}},
      {"", 1, -1, {"QVM:Order 1", "QVM:"}},
      {"", 0, 2, {"QVM:Order 1", "FPK:Form:Invoice", "QVM:"}},
      {"Order", 1, 1, {"QVM:Order 1"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    FxDir dir;
    FxEnv env(dir.path());
    env.Receive("QVM:Order 1", {});
    env.Receive("Hello", {});
    env.Receive("FPK:Form:Invoice", {})->read = 1;
    env.Receive("QVM:", {});
    // A batch of -1 becomes 0 for the folder, which then lists everything at once.
    env.inbox->batch = cases[i].batch > 0 ? static_cast<unsigned>(cases[i].batch) : 0;
    qvFxMsgList list(&env, cases[i].unreadOnly, FxText(cases[i].type), nullptr, cases[i].batch, 0);
    EXPECT_EQ(Walk(list), cases[i].expect) << "case " << i;
  }
}

TEST(FxMsgList, ResetDeletesAndPositions) {
  FxDir dir;
  FxEnv env(dir.path());
  FxDoc* first = env.Receive("QVM:A", {});
  env.Receive("QVM:B", {});
  env.Receive("QVM:C", {});
  qvFxMsgList list(&env, 0, qvString(u""), nullptr, -1, 0);
  qvEmDoc* d = list.Next();
  ASSERT_EQ(d, first);
  EXPECT_EQ(list.Previous(), nullptr);
  d->RemoveRef();
  // Marks the message as deleted. The pointer stays valid for the next check because the inbox
  // still holds its reference.
  list.Reset(first, 1);
  EXPECT_TRUE(first->IsDeleted());
  qvEmDoc* next = list.Next();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(FxUtf8(static_cast<qvString>(*next)), "QVM:B");
  next->RemoveRef();
  // Starts again from the front without deleting anything.
  list.Reset(nullptr, 0);
  EXPECT_EQ(Walk(list), (std::vector<std::string>{"QVM:B", "QVM:C"})) << "a deleted message is not handed out";
}

TEST(FxMsgList, CopiesHoldTheirOwnReferences) {
  FxDir dir;
  FxEnv env(dir.path());
  FxDoc* doc = env.Receive("QVM:A", {});
  const uint32_t before = doc->RefCount();
  {
    qvFxMsgList list(&env, 0, qvString(u""), nullptr, -1, 0);
    qvFxMsgList copy(list);
    EXPECT_TRUE(copy == list);
    // The list and its copy each hold one reference to the only message, hence two more than
    // before; both are returned when the block ends.
    EXPECT_EQ(doc->RefCount(), before + 2);
  }
  EXPECT_EQ(doc->RefCount(), before);
}

}  // namespace
