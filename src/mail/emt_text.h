// Texts between the mail programs' std::string (UTF-8) and the class libraries' qvString.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/core/charconv.h"
#include "lib/core/qvstring.h"

inline const qvCharConverter* QvEmtUtf8() {
  static const qvMsCharConverter utf8(65001);
  return &utf8;
}

inline qvString QvEmtText(std::string_view utf8) {
  if (utf8.empty()) return qvString(u"");
  return qvString(utf8.data(), static_cast<uint32_t>(utf8.size()), QvEmtUtf8());
}

// Every character of the text, a NUL among them (mail may carry one in a header: it stays,
// so that the checks for control characters see it).
inline std::string QvEmtBytes(const qvString& text) {
  std::string out;
  uint32_t from = 0;
  while (from < text.Length()) {
    uint32_t nul = text.Length();
    for (uint32_t i = from; i < text.Length(); ++i)
      if (text[i] == u'\0') {
        nul = i;
        break;
      }
    if (nul > from) {
      const qvString piece = from == 0 && nul == text.Length() ? text : text.Substring(from, nul - from);
      std::unique_ptr<char[]> bytes(piece.GetAllocdChar(QvEmtUtf8()));
      if (bytes) out += bytes.get();
    }
    if (nul < text.Length()) out += '\0';
    from = nul + 1;
  }
  return out;
}

// A control character (below 0x20, or DEL) anywhere in the text.
inline bool QvEmtHasControl(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Without leading and trailing blanks and tabs.
inline std::string QvEmtTrim(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return std::string(s.substr(a, b - a + 1));
}

// The trimmed, non-empty entries of a separated list.
inline std::vector<std::string> QvEmtSplit(std::string_view text, char separator) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    std::string item = QvEmtTrim(text.substr(start, end - start));
    if (!item.empty()) out.push_back(std::move(item));
    start = end + 1;
  }
  return out;
}

// Equal as qvString compares (without regard to case).
inline bool QvEmtSameNoCase(std::string_view a, std::string_view b) { return QvEmtText(a) == QvEmtText(b); }
