// The process environment: message boxes without a user, the factories, page-locked
// memory and the settings kept through the default environment.
#include "lib/platform/environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "lib/core/qvdate.h"
#include "lib/core/qvexception.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/stream_impl.h"
#include "lib/platform/thread.h"

namespace {

// Installs an environment for one test and puts back the one before.
struct InstalledEnvironment {
  // Members are initialised before the constructor body runs, so this reads the old default before
  // the new one replaces it.
  qvEnvironment* before = qvEnvironment::Default();
  // The environment is not owned. Declare it before this object, so that the old default is back
  // before it is destroyed.
  explicit InstalledEnvironment(qvEnvironment* env) { qvEnvironment::Default(env); }
  ~InstalledEnvironment() { qvEnvironment::Default(before); }
};

TEST(QvMsEnvironment, MessageBoxesWithoutAUser) {
  struct Case {
    int style;
    uint32_t flags;
    eMBReturnID answer;
  };
  // A combined style gives the flags of its parts together: 0x0008 gives 0x0004, 0x0080 gives
  // 0x0001, and both give 0x0005. The answer follows the last hex digit of the flags: 0 is kMBOk,
  // 2 is kMBAbort, 4 is kMBNo, and 1, 3 and 5 are kMBCancel.
  const Case cases[] = {
      {.style = 0x0000, .flags = 0x0000, .answer = kMBOk},
      {.style = 0x0001, .flags = 0x2000, .answer = kMBOk},
      {.style = 0x0005, .flags = 0x2000, .answer = kMBOk},
      {.style = 0x0002, .flags = 0x1000, .answer = kMBOk},
      {.style = 0x0008, .flags = 0x0004, .answer = kMBNo},
      {.style = 0x0010, .flags = 0x0003, .answer = kMBCancel},
      {.style = 0x0020, .flags = 0x0005, .answer = kMBCancel},
      {.style = 0x0040, .flags = 0x0000, .answer = kMBOk},
      {.style = 0x0080, .flags = 0x0001, .answer = kMBCancel},
      {.style = 0x4000 | 0x0100, .flags = 0x0012, .answer = kMBAbort},
      {.style = 0x0200 | 0x0008, .flags = 0x0024, .answer = kMBNo},
      {.style = 0x0400 | 0x2000, .flags = 0x0040, .answer = kMBOk},
      {.style = 0x0800 | 0x1000, .flags = 0x0030, .answer = kMBOk},
      {.style = 0x0008 | 0x0080, .flags = 0x0005, .answer = kMBCancel},
      {.style = 0x8000, .flags = 0x0000, .answer = kMBOk},
  };
  qvMsEnvironment env;
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(qvMsEnvironment::MsgBoxFlags(cases[i].style), cases[i].flags) << "case " << i;
    // The capture is started and taken within each round, so a case sees its own line only.
    testing::internal::CaptureStderr();
    EXPECT_EQ(env.MsgBox(qvString(u"Replace the file?"), cases[i].style, 0, qvString(u"Forms")), cases[i].answer) << "case " << i;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Forms: Replace the file?\n") << "case " << i;
  }
  // Indexed by the code: 1 to 7 have answers of their own, while 0 and 8, just outside, give
  // kMBOther.
  const eMBReturnID answers[] = {kMBOther, kMBOk, kMBCancel, kMBAbort, kMBRetry, kMBIgnore, kMBYes, kMBNo, kMBOther};
  for (int code = 0; code < 9; ++code) EXPECT_EQ(qvMsEnvironment::MsgBoxAnswer(code), answers[code]) << "code " << code;
}

TEST(QvMsEnvironment, Factories) {
  // With no environment installed the static factories give null instead of raising. The same call
  // for an empty handle gives a stdio implementation further down, once env is the default.
  EXPECT_EQ(qvEnvironment::DefaultNewPrefHandler(), nullptr);
  EXPECT_EQ(qvEnvironment::DefaultNewStreamFileImplFor(qvStreamVariant()), nullptr);
  qvMsEnvironment env;
  InstalledEnvironment installed(&env);
  EXPECT_EQ(qvEnvironment::DefaultNewPrefHandler(), nullptr);
  EXPECT_EQ(qvEnvironment::DefaultNewResolverImpl(), nullptr);
  // Declared before the adapter made over it, so that it is destroyed after it.
  qvMemoryStreamAdapter store;
  std::unique_ptr<qvStreamFileImpl> adapter(env.NewStreamFileImplFor(qvStreamVariant(qvStreamAdapter(&store))));
  EXPECT_NE(dynamic_cast<qvStreamAdapterFileImpl*>(adapter.get()), nullptr);
  std::unique_ptr<qvStreamFileImpl> stdio(qvEnvironment::DefaultNewStreamFileImplFor(qvStreamVariant()));
  EXPECT_NE(dynamic_cast<qvStdioStreamFileImpl*>(stdio.get()), nullptr);
  // A handle kind the environment has no implementation for; the answer is null, not an exception.
  struct Kind3 : qvStreamHandle {
    int HandleType() const override { return 3; }
    qvStreamHandle* NewHandle() const override { return new Kind3(); }
  };
  EXPECT_EQ(env.NewStreamFileImplFor(qvStreamVariant(Kind3())), nullptr);

  EXPECT_EQ(env.Type(), 16584);
  EXPECT_TRUE(env.IsDerivedFrom(16445));
  qvTestEnv test;
  EXPECT_EQ(test.Type(), 16384);
  EXPECT_TRUE(test.IsDerivedFrom(16584));
  // NewInstance hands over a new object, which the pointer frees; its type shows that it is again
  // a test environment.
  EXPECT_EQ(std::unique_ptr<qvObj>(test.NewInstance())->Type(), 16384);
  EXPECT_EQ(env.CharConverter(), qvCharConverter::Default());
  // On Linux this link leads to the running program's own file.
  EXPECT_EQ(static_cast<qvString>(env.ExecutablePath()), qvString(std::filesystem::read_symlink("/proc/self/exe").c_str()));
}

TEST(QvMsEnvironment, SettingsAndLookupsWithoutAMap) {
  qvMsEnvironment env;
  InstalledEnvironment installed(&env);
  qvEnvironment::CommandLine(qvString(u"qvmerge -j 12"));
  EXPECT_TRUE(qvEnvironment::CommandLine() == qvString(u"qvmerge -j 12"));
  qvEnvironment::DesignTime(1);
  EXPECT_EQ(qvEnvironment::DesignTime(), 1);
  qvEnvironment::DesignTime(0);
  env.SetExecutableName(qvString(u"qvmerge"));
  EXPECT_TRUE(env.ExecutableName() == qvString(u"qvmerge"));
  // StaticMutex fills the slot only while it is null, so the second call keeps the first mutex.
  // The caller owns it and deletes it.
  qvMutex* slot = nullptr;
  env.StaticMutex(slot);
  qvMutex* first = slot;
  env.StaticMutex(slot);
  EXPECT_EQ(slot, first);
  delete slot;

  // Without a preference map each lookup falls back on the default it was given: "x", 1 or -4.
  // Where none is given the string is empty and the pointers are null.
  EXPECT_EQ(qvEnvironment::DefaultPrefMap(), nullptr);
  EXPECT_EQ(qvEnvironment::DefaultPref(7), nullptr);
  EXPECT_TRUE(qvEnvironment::DefaultPrefString(7).IsEmpty());
  EXPECT_TRUE(qvEnvironment::DefaultPrefString(7, qvString(u"x")) == qvString(u"x"));
  EXPECT_EQ(qvEnvironment::DefaultPrefBool(7, 1), 1);
  EXPECT_EQ(qvEnvironment::DefaultPrefNum(7, -4), -4);
  EXPECT_EQ(qvEnvironment::DefaultPrefSet(7), nullptr);
  EXPECT_EQ(qvEnvironment::DefaultPrefPage(7), nullptr);
  qvString text;
  // The return value 0 says that nothing was found, yet text is still set to the fallback.
  EXPECT_EQ(qvEnvironment::DefaultGetResourceString(1, &text, qvString(u"fallback")), 0);
  EXPECT_TRUE(text == qvString(u"fallback"));
}

// Dates through the environment read and write the user's locale; the ISO form is always
// read, and a date before 1980 is refused as the locale conversion refuses it.
TEST(QvMsEnvironment, DatesThroughTheUsersLocale) {
  qvMsEnvironment env;
  const qvDate leap = env.StringToDate(qvString(u"2024-02-29"));
  EXPECT_EQ(leap.Year(), 2024);
  EXPECT_EQ(leap.Month(), 2);
  EXPECT_EQ(leap.Day(), 29);
  // Only checked for not being empty, since the text itself depends on the locale of the machine.
  EXPECT_FALSE(env.DateToString(leap).IsEmpty());
  // Stays 0 if nothing is raised, so a date that is wrongly accepted fails the comparison below.
  int raised = 0;
  try {
    env.StringToDate(qvString(u"1979-12-31"));
  } catch (const qvExFull& e) {
    raised = e.FirstResId();
  }
  EXPECT_EQ(raised, 17188);
  ::setenv("TZ", "America/New_York", 1);
  ::tzset();
  // Five hours of 60 minutes, with west of Greenwich counted as positive. The number expected is
  // the same in summer, so it is the offset of standard time. The C library reads a changed TZ at
  // tzset.
  EXPECT_EQ(env.TimeZoneOffset(), 300);
  ::unsetenv("TZ");
  ::tzset();
}

// Threads take their events from the default environment.
TEST(QvMsEnvironment, ThreadEventsComeFromTheEnvironment) {
  struct Counting : qvMsEnvironment {
    // NewEvent is const, so the counter has to be mutable; it is atomic in case events are asked
    // for on several threads.
    mutable std::atomic<int> events{0};
    qvEvent* NewEvent(qvEvent::ResetType t) const override {
      ++events;
      return qvMsEnvironment::NewEvent(t);
    }
  };
  Counting env;
  InstalledEnvironment installed(&env);
  // Declared last and so destroyed first, while the environment that made its event is still
  // there.
  std::unique_ptr<qvThread> t(qvThread::NewThread(0, qvThread::kNormal, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(env.events.load(), 1);
}

TEST(QvMsUnpagedHeap, PagesStayLockedWhileABlockLives) {
  qvMsUnpagedHeap heap;
  char* a = static_cast<char*>(heap.Allocate(10));
  char* b = static_cast<char*>(heap.Allocate(10));
  // The counts below hold only if both blocks share a page, so the test stops here if they do not.
  ASSERT_EQ(reinterpret_cast<uintptr_t>(a) / heap.PageSize(), reinterpret_cast<uintptr_t>(b) / heap.PageSize());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  // The count belongs to the page, not to the block: two live blocks on it make 2, whichever
  // address is asked about.
  EXPECT_EQ(heap.LockCount(a), 2u);
  std::memcpy(a, "secret-one", 10);
  heap.Free(a);
  EXPECT_EQ(heap.LockCount(b), 1u);
  // The mapping stays, so the wiped bytes can be looked at.
  EXPECT_EQ(std::string(a, 10), std::string(10, '\0'));
  heap.Free(b);
  EXPECT_EQ(heap.LockCount(b), 0u);
  heap.Free(nullptr);

  // A block across pages locks each of them.
  char* big = static_cast<char*>(heap.Allocate(static_cast<uint32_t>(3 * heap.PageSize())));
  // The first and third page are looked at. Each counts 1, as the small blocks are already freed.
  EXPECT_EQ(heap.LockCount(big), 1u);
  EXPECT_EQ(heap.LockCount(big + 2 * heap.PageSize()), 1u);
  heap.Free(big);
  EXPECT_EQ(heap.LockCount(big + heap.PageSize()), 0u);
}

TEST(QvMsUnpagedHeap, UnpagedMemoryStreams) {
  qvMsEnvironment env;
  // The streams take their locked memory from the default environment, so env must be installed
  // for its heap to show the counts.
  InstalledEnvironment installed(&env);
  qvMemoryStreamAdapter secret(1);
  secret.WriteData("pin", 3);
  EXPECT_EQ(env.UnpagedHeap().LockCount(secret.Data()), 1u);
  // The copy takes the unpaged setting along and must keep it when it grows, or the bytes would
  // move to memory that can be swapped out.
  qvMemoryStreamAdapter copy(secret);
  EXPECT_EQ(copy.Unpaged(), 1);
  const std::string more(5000, 'k');
  copy.WriteData(more.data(), 5000);
  EXPECT_EQ(copy.Capacity(), 8000u);  // 3 + 5000 bytes: the next multiple of 4000 above
  EXPECT_EQ(env.UnpagedHeap().LockCount(copy.Data()), 1u);
}

}  // namespace
