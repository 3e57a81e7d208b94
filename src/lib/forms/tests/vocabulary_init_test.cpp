// Kivo::init: once filled it returns at once; a fill that fails part-way leaves the
// vocabulary to be filled again; two threads fill it once between them. The tests that
// refill it put back the vocabulary they found.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/forms/testing/kivo_test_hooks.h"
#include <string>

namespace {

struct HookReset {
  ~HookReset() { KivoTesting::setFillHook(nullptr, nullptr); }
};

TEST(KivoInit, SecondCallKeepsEveryObjectAndBlock) {
  ASSERT_TRUE(KivoTesting::vocabularyFilled());
  const qvString* name = &Kivo::nameTag();
  const intptr_t block = Kivo::nameTag().HashCode();
  const int fills = KivoTesting::vocabularyFillCount();
  Kivo::init();
  EXPECT_EQ(&Kivo::nameTag(), name);
  EXPECT_EQ(Kivo::nameTag().HashCode(), block);
  EXPECT_EQ(KivoTesting::vocabularyFillCount(), fills);
  EXPECT_TRUE(Kivo::fillProp().getName().SharesImpl(Kivo::fillTag()));
}

TEST(KivoInit, FailureInTheMiddleLeavesItToBeFilledAgain) {
  const KivoTesting::SavedVocabulary saved;
  const HookReset reset;
  KivoTesting::forgetVocabulary();
  EXPECT_TRUE(Kivo::nameTag().IsEmpty());
  // Row 130 is a kcs name; the template names and every relation come after it.
  KivoTesting::setFillHook([](int row, void*) {
    if (row == 130) throw qvExMemory();
  }, nullptr);
  EXPECT_THROW(Kivo::init(), qvExMemory);
  EXPECT_FALSE(KivoTesting::vocabularyFilled());
  EXPECT_EQ(std::string(static_cast<const char*>(Kivo::dataGroup())), "dataGroup");
  EXPECT_TRUE(Kivo::validateTag().IsEmpty());
  EXPECT_TRUE(Kivo::fillProp().getName().IsEmpty());

  // Another thread can take the mutex: the failed fill released it.
  KivoTesting::setFillHook(nullptr, nullptr);
  const int fills = KivoTesting::vocabularyFillCount();
  auto other = std::async(std::launch::async, [] { Kivo::init(); });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  other.get();
  EXPECT_TRUE(KivoTesting::vocabularyFilled());
  EXPECT_EQ(KivoTesting::vocabularyFillCount(), fills + 1);
  EXPECT_TRUE(Kivo::validateTag().Equals(u"validate"));
  EXPECT_TRUE(Kivo::fillProp().getName().SharesImpl(Kivo::fillTag()));
}

// What the refill tests rely on to leave the process as they found it.
TEST(KivoInit, SavedVocabularyPutsBackTheBlocksItFound) {
  const intptr_t block = Kivo::nameTag().HashCode();
  {
    const KivoTesting::SavedVocabulary saved;
    KivoTesting::forgetVocabulary();
    Kivo::init();
    ASSERT_TRUE(KivoTesting::vocabularyFilled());
    EXPECT_NE(Kivo::nameTag().HashCode(), block);
  }
  EXPECT_TRUE(KivoTesting::vocabularyFilled());
  EXPECT_EQ(Kivo::nameTag().HashCode(), block);
  EXPECT_TRUE(Kivo::fillProp().getName().SharesImpl(Kivo::fillTag()));
}

struct RaceState {
  std::atomic<int> firstRowEntries{0};
  std::atomic<bool> secondStarted{false};
};

TEST(KivoInit, TwoThreadsFillOnce) {
  const KivoTesting::SavedVocabulary saved;
  const HookReset reset;
  KivoTesting::forgetVocabulary();
  RaceState state;
  KivoTesting::setFillHook([](int row, void* context) {
    auto* s = static_cast<RaceState*>(context);
    if (row != 0) return;
    s->firstRowEntries.fetch_add(1);
    // Hold the fill until the other thread is on its way to the mutex.
    while (!s->secondStarted.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }, &state);
  const int fills = KivoTesting::vocabularyFillCount();
  std::thread first([] { Kivo::init(); });
  while (state.firstRowEntries.load() == 0) std::this_thread::yield();
  std::thread second([&state] {
    state.secondStarted.store(true);
    Kivo::init();
  });
  first.join();
  second.join();
  EXPECT_EQ(state.firstRowEntries.load(), 1);
  EXPECT_EQ(KivoTesting::vocabularyFillCount(), fills + 1);
  EXPECT_TRUE(KivoTesting::vocabularyFilled());
  EXPECT_TRUE(Kivo::seqChild().getName().Equals(u"seq"));
}

}  // namespace
