// The MAPI transport's form configuration reader on any bytes: property names and types,
// never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/email/plugins/mapi/mapi_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto props = qvMapiFormConfig(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& [name, type] : props) {
    qvEmMapiCustomProp prop(name, type);
    (void)prop.Type();
  }
  return 0;
}
