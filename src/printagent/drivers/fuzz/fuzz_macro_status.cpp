// The macro and font status table is a file other agents (and people) write: any bytes
// must read as a table, write back and read again without a crash, a hang or an
// unbounded allocation, and the eviction choice must stay within the list.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "port/file.h"
#include "port/testing/fuzz_scratch_dir.h"
#include "printagent/drivers/macro_status.h"
#include "runtime/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string dir = [] {
    LogInit("fuzz");
    return qvtest::FuzzScratchDir("qvfuzz-mst");
  }();
  const std::string path = dir + "/t.mst";
  {
    port::File f = port::File::Open(path, "wb");
    if (!f) return 0;
    f.Write(std::string_view(reinterpret_cast<const char*>(data), size));
    f.Close();
  }
  if (drivers::MstRead(path) == 0) {
    int32_t victim = 0;
    drivers::ChooseEviction(static_cast<int64_t>(size) * 7, 100000, "inv.mdf", "202612170930", true, victim);
    drivers::MstWrite(path);
    drivers::MstRead(path);
  }
  drivers::MacroStatusList().clear();
  return 0;
}
