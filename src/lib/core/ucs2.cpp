/*
 * Keeps a string and a zero-terminated heap copy of its units, allocated at construction.
 */
#include <algorithm>

#include "lib/core/encodings.h"

const char* const qvUCS2::UCS2 = "UCS-2";
const char* const qvUCS2::UTF8 = "UTF-8";

qvUCS2::qvUCS2(const qvString& s) : text_(s) {
  raw_ = new char16_t[s.Length() + 1];
  const char16_t* p = s;
  std::copy(p, p + s.Length(), raw_);
  raw_[s.Length()] = 0;
}
