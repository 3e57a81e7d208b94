// The BMP reader on any bytes: a picture it gives has exactly its rows' bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "port/kit/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto p = kit::PictureDecodeBmp(std::string_view(reinterpret_cast<const char*>(data), size));
  if (p && p->rgb.size() != static_cast<std::size_t>(p->width) * static_cast<std::size_t>(p->height) * 3) std::abort();
  return 0;
}
