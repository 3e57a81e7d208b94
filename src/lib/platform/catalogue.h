// One message catalogue file: UTF-8 lines "<id>=<text>" with the escapes \n, \t and \\ (a
// backslash before any other character is kept as written); lines starting with "#" and
// lines that are not of that form are passed over.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lib/core/qvstring.h"

class qvCatalogue {
 public:
  // Nothing when the file cannot be read (or is beyond any catalogue's size).
  static std::optional<qvCatalogue> Load(const std::string& path);
  static qvCatalogue Parse(std::string_view text);
  // Nothing for an id the file does not hold or holds empty.
  const qvString* Find(uint16_t id) const;

 private:
  // Thread-safe: every thread that loads a text shares its block.
  std::map<uint16_t, qvThreadSafeString> texts_;
};
