#include <clocale>

#include "lib/core/string_block.h"
#include "lib/platform/resource_loader.h"

namespace {

qvString Widened(const char* s) {
  qvString out;
  out.Empty();
  for (; s && *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
  return out;
}

constexpr char16_t kWhiteSpace[] = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x00A0, 0x2000,
                                    0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                    0x2009, 0x200A, 0x200B, 0x3000, 0xFEFF, 0};

}  // namespace

const qvString& qvString::EmptyString() {
  static const qvThreadSafeString empty;
  return empty;
}

// Read again on every call: the program may change its locale.
const qvString& qvString::SystemDecimal() {
  static qvThreadSafeString decimal;
  const char* point = std::localeconv()->decimal_point;
  decimal = Widened(point && *point ? point : ".");
  return decimal;
}

const qvString& qvString::SystemSeparator() {
  static const qvThreadSafeString separator = [] {
    const char* sep = std::localeconv()->thousands_sep;
    return qvThreadSafeString(Widened(sep && *sep ? sep : ","));
  }();
  return separator;
}

const char16_t* qvString::WhiteSpace() { return kWhiteSpace; }

qvString::qvString(uint16_t id) {
  InitMembers();
  LoadResource(id);
}

int qvString::LoadResource(uint16_t id) { return qvMsResourceLoader::StaticInstance().LoadResource(id, *this); }
