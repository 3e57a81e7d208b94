#include <langinfo.h>

#include <string>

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

// Read again on every call: the program may change its locale, and each thread may have
// its own (uselocale). The separator is the one localeconv gives, read through nl_langinfo,
// which answers for the calling thread's locale (localeconv fills one buffer that every
// thread shares). The text is kept per thread, so that a caller's reference is never
// changed by another thread's call; it is rebuilt only when the separator changed.
const qvString& qvString::SystemDecimal() {
  thread_local qvThreadSafeString decimal;
  thread_local std::string made;
  const char* point = nl_langinfo(RADIXCHAR);
  const char* now = point && *point ? point : ".";
  if (decimal.IsNull() || made != now) {
    decimal = Widened(now);
    made = now;
  }
  return decimal;
}

const qvString& qvString::SystemSeparator() {
  static const qvThreadSafeString separator = [] {
    const char* sep = nl_langinfo(THOUSEP);  // localeconv's thousands_sep, for this thread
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
