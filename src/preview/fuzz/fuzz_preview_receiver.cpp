// Fuzz target: the receiver's control and data records. The input is what a sender sends;
// the receiver may store at most one file, under a name inside the work directory, and
// leaves nothing behind when it refuses.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "port/testing/fuzz_scratch_dir.h"
#include "preview/receiver.h"
#include "preview/tests/memory_stream.h"

namespace {

// A directory of this run, removed at its end.
const std::string& WorkDir() { return qvtest::FuzzScratchDir("fuzz-preview"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (bool preserve : {true, false}) {
    preview::testing::MemoryStream stream(input, 1 + size % 13);
    preview::ReceiverSettings settings{"Fuzz_Key_0013", WorkDir(), preserve, 4096};
    auto got = preview::PreviewReceive(stream, settings, {});
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(WorkDir())) {
      (void)e;
      ++files;
    }
    if (files != (got ? 1u : 0u)) std::abort();
    if (got && fs::path(got->path).parent_path() != fs::path(WorkDir())) std::abort();
    for (const auto& e : fs::directory_iterator(WorkDir())) fs::remove(e.path());
  }
  return 0;
}
