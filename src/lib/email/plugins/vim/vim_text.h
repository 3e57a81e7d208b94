// Text for VIM: 8-bit bytes in the process code page, and back.
#pragma once

#include <memory>
#include <string>

#include "lib/core/qvstring.h"

inline std::string qvEmVimBytes(const qvString& text) {
  std::unique_ptr<char[]> bytes(text.GetAllocdChar());
  return bytes ? std::string(bytes.get()) : std::string();
}

inline qvString qvEmVimText(const char* bytes) { return bytes && *bytes ? qvString(bytes) : qvString(u""); }
