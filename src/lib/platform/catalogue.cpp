/*
 * Reads a message catalogue into a map from 16-bit ids to texts. Load checks the file's size,
 * reads it whole and passes it to Parse, which takes it line by line, skips what it cannot use and
 * converts each value from UTF-8. Find then looks texts up by id.
 */
#include "lib/platform/catalogue.h"

#include <fstream>

#include "lib/core/encodings.h"

namespace {

constexpr std::streamoff kMaxCatalogueBytes = 16 << 20;

qvString FromUtf8(const std::string& s) {
  // One unit per byte is enough room: UTF-8 sequences of one to three bytes give one UTF-16 unit,
  // and those of four give two.
  std::u16string units(s.size() + 1, u'\0');
  uint32_t n = ConvertFromUTF8(units.data(), static_cast<uint32_t>(s.size()), s.data(), static_cast<uint32_t>(s.size()));
  return qvString(units.data(), n);
}

}  // namespace

std::optional<qvCatalogue> qvCatalogue::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // tellg answers -1 on failure, which the first test catches before the size is used for an
  // allocation.
  if (size < 0 || size > kMaxCatalogueBytes) return std::nullopt;
  in.seekg(0);
  std::string text(static_cast<size_t>(size), '\0');
  if (!in.read(text.data(), size)) return std::nullopt;
  return Parse(text);
}

qvCatalogue qvCatalogue::Parse(std::string_view text) {
  qvCatalogue c;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    // At most five digits, so id cannot overflow: 99999 is the largest, and the check against
    // 65535 below drops it.
    if (eq == 0 || eq == std::string_view::npos || eq > 5) continue;
    uint32_t id = 0;
    bool digits = true;
    for (char ch : line.substr(0, eq)) {
      if (ch < '0' || ch > '9') digits = false;
      else id = id * 10 + static_cast<uint32_t>(ch - '0');
    }
    if (!digits || id > UINT16_MAX) continue;
    std::string value;
    for (size_t i = eq + 1; i < line.size(); ++i) {
      char ch = line[i];
      // \n, \t and \\ are escapes; any other backslash stands for itself ("/, \, : and !").
      if (ch == '\\' && i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == 't' || line[i + 1] == '\\')) {
        char e = line[++i];
        value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      } else {
        value += ch;
      }
    }
    // A later line with the same id replaces the earlier text.
    c.texts_[static_cast<uint16_t>(id)] = FromUtf8(value);
  }
  return c;
}

const qvString* qvCatalogue::Find(uint16_t id) const {
  auto it = texts_.find(id);
  return it == texts_.end() || it->second.IsEmpty() ? nullptr : &it->second;
}
