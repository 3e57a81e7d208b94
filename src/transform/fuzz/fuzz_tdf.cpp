// Transformation definitions come from whoever sets up a job: any bytes, loaded as a
// definition, must give a definition or a result number, never a crash, a hang or an
// allocation the text does not justify.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/expr.h"
#include "transform/context.h"
#include "transform/definition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::FILE* f = fmemopen(text.empty() ? nullptr : text.data(), text.size(), "r");
  if (f == nullptr) return 0;
  ExprResetOperatorChars();
  TransContext c;
  c.recordSize = 512;
  TransLoadDefinition(c, f);
  std::fclose(f);
  return 0;
}
