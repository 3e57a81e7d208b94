// Out of memory ends the agent with a response file: status -603, the text of message
// -4, exit code 1. The tests ask for blocks no allocator can give.
#include "printagent/merge/memory.h"

#include <cstdint>
#include <new>

#include "printagent/merge/tests/merge_fixture.h"

// Let the sanitizer's allocator fail a huge malloc request the way the C library does.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using OutOfMemory = MergeTest;

constexpr std::size_t kHuge = SIZE_MAX / 2;

TEST_F(OutOfMemory, MemAllocEndsTheProcess) {
  UseBareIni("");
  RspSetFileName(Path("oom.rsp"));
  EXPECT_EXIT(MemAlloc(kHuge), ::testing::ExitedWithCode(1), "");
  const std::string rsp = Read(Path("oom.rsp"));
  EXPECT_NE(rsp.find("^field status\n-603\n"), std::string::npos) << rsp;
  EXPECT_NE(rsp.find("Msg4"), std::string::npos) << rsp;  // the stand-in text of message 4
}

TEST_F(OutOfMemory, MemReallocEndsTheProcess) {
  UseIni("");
  RspSetFileName(Path("oom2.rsp"));
  void* p = MemAlloc(8);
  EXPECT_EXIT(MemRealloc(p, kHuge), ::testing::ExitedWithCode(1), "");
  MemFree(p);
  const std::string rsp = Read(Path("oom2.rsp"));
  EXPECT_NE(rsp.find("^field status\n-603\n"), std::string::npos) << rsp;
  EXPECT_NE(rsp.find("Out of memory"), std::string::npos) << rsp;
}

// operator new calls the installed handler when it cannot allocate (the sanitizer's own
// operator new does not, so the handler is called here as the library would).
TEST_F(OutOfMemory, OperatorNewEndsTheProcess) {
  RspSetFileName(Path("oom3.rsp"));
  EXPECT_EXIT(
      {
        InstallOutOfMemoryHandler();
        std::new_handler handler = std::get_new_handler();
        if (handler != nullptr) handler();
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_NE(Read(Path("oom3.rsp")).find("-603"), std::string::npos);
}

}  // namespace
