// The field-data reader on any file: every way of walking it (lines, job and form names,
// fields, records) must end without a crash, and a field's value never holds a line that
// begins with '^'.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "port/testing/fuzz_scratch_dir.h"
#include "runtime/fielddata.h"
#include "runtime/response.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = qvtest::FuzzScratchDir("fuzz-fielddata");
  const std::string file = dir + "/in.dat";
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
  RspReaderOpen(file);
  FieldDataJobName();
  FieldDataFormName();
  FieldDataGetField("Name");
  FieldDataForEachField([](const std::string&, const std::string& value) {
    if (value.size() > 0 && value[0] == '^') std::abort();
    if (value.find("\n^") != std::string::npos) std::abort();
    return true;
  });
  std::string name, value;
  bool has = true;
  for (int i = 0; i < 10000; ++i) {
    int rc = FieldDataNextRecord(name, value, has);
    if (rc == 0 && !has) break;
    if (rc == -602) break;
  }
  RspReaderClose();
  return 0;
}
