/*
 * Allocation failures of the wrappers, and of operator new once the handler is installed, end in
 * one exit that reports a status first.
 */
#include "printagent/merge/memory.h"

#include <cstdlib>
#include <new>
#include <string>

#include "runtime/log.h"
#include "runtime/response.h"

namespace {

bool g_exiting = false;

void NewHandler() { OutOfMemoryExit(); }

}  // namespace

void OutOfMemoryExit() {
  // A second failure while the response is written must not loop back here.
  if (!g_exiting) {
    g_exiting = true;
    // Without a handler, a new that fails while the text is fetched throws, and the catch falls
    // back on the fixed text.
    std::set_new_handler(nullptr);
    try {
      std::string text = MsgGetText(-4);
      RspWriteStatus(-603, text.c_str());
    } catch (...) {
      RspWriteStatus(-603, "Out of memory");
    }
  }
  std::_Exit(1);
}

void InstallOutOfMemoryHandler() { std::set_new_handler(NewHandler); }

void* MemAlloc(std::size_t n) {
  void* p = std::calloc(n == 0 ? 1 : n, 1);
  if (p == nullptr) OutOfMemoryExit();
  return p;
}

void* MemRealloc(void* block, std::size_t n) {
  if (block == nullptr) return MemAlloc(n);
  // Bytes gained by growing are not zeroed, unlike those from MemAlloc.
  void* p = std::realloc(block, n == 0 ? 1 : n);
  if (p == nullptr) OutOfMemoryExit();
  return p;
}

void MemFree(void* block) { std::free(block); }

int SendPTOS2BoilerPlate() {
  MsgReportStr(-400, "SendPTOS2BoilerPlate called by mistake");
  return 0;
}
