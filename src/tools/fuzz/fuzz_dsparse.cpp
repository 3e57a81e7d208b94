// Fuzz target: the data stream parsing tool's input, converted in both modes; nothing it
// writes may put a refused text on a command line.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/dsparse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool fieldsOnly : {false, true}) {
    std::FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (in == nullptr) return 0;
    DsOptions options;
    options.fieldsOnly = fieldsOnly;
    options.stripPort = !fieldsOnly;
    options.formPath = "/nonexistent";
    options.printerCollates = [](const std::string& printer, const std::string&) { return printer.size() % 2 == 0; };
    DsConverter converter(options);
    std::string out, message;
    const int rc = converter.Run(in, out, message);
    std::fclose(in);
    if (rc != kDsOk && rc != kDsRefused) __builtin_trap();
    if (converter.copies() > 99) __builtin_trap();
  }
  return 0;
}
