// Replays a fuzz target's inputs once, for builds without libFuzzer: every regular file
// named on the command line, or found directly inside a directory named there, goes
// through LLVMFuzzerTestOneInput in name order. A crash or a sanitizer report ends the
// program with a failure, as it would under libFuzzer; a named path that cannot be read
// is a failure too, so a mistyped corpus never passes as an empty one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool CollectInputs(const std::filesystem::path& arg, std::vector<std::filesystem::path>& out) {
  std::error_code ec;
  if (std::filesystem::is_directory(arg, ec)) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(arg, ec))
      if (entry.is_regular_file(ec)) found.push_back(entry.path());
    if (ec) return false;
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
    return true;
  }
  if (!std::filesystem::is_regular_file(arg, ec)) return false;
  out.push_back(arg);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!CollectInputs(argv[i], inputs)) {
      std::fprintf(stderr, "replay: cannot read %s\n", argv[i]);
      return 2;
    }
  }
  for (const auto& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
      return 2;
    }
    // A copy of exactly the input's size, so a read past its end is an ASan report.
    // An empty input still gets a valid pointer, as libFuzzer gives it.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    static const uint8_t kNoBytes = 0;
    LLVMFuzzerTestOneInput(data.empty() ? &kNoBytes : data.data(), data.size());
  }
  std::printf("replay: %zu inputs\n", inputs.size());
  return 0;
}
