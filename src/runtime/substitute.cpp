// "@name" parameters in message texts.
//
// The scan runs from the last character back to the first. At each '@' the name runs up to
// a blank, tab, line feed, '.' or '(' (a '.' right after a known name is swallowed with it).
// "@getprofile(key, section, file)" reads an INI value instead (section "User" and the
// program's INI file by default). A value once inserted is never scanned again for '@': a
// parameter that holds "@P1." stays as it is, so no value can make a text grow without end.
#include <algorithm>
#include <cstring>

#include "runtime/ascii.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"
#include "runtime/trusted.h"

namespace {

bool EndsName(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '.' || c == '('; }

using ascii::IsSpace;

// One argument of @getprofile: white space skipped, then up to one of the stop characters;
// at most max characters are kept, but reading goes on after the whole argument.
std::string NextArg(std::string_view text, std::size_t& pos, std::string_view stops, std::size_t max) {
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  std::size_t start = pos;
  while (pos < text.size() && stops.find(text[pos]) == std::string_view::npos) ++pos;
  std::string_view arg = text.substr(start, pos - start);
  while (!arg.empty() && IsSpace(arg.back())) arg.remove_suffix(1);
  return std::string(arg.substr(0, max));
}

// Parses "@getprofile(...)" starting at at; gives the value and sets end to the position after
// the arguments.
std::string GetProfileValue(std::string_view text, std::size_t at, std::size_t& end) {
  std::size_t pos = at + 11;
  if (pos < text.size()) ++pos;  // normally '('
  std::string key = NextArg(text, pos, ",)", 49);
  std::string section = "User";
  std::string file;
  if (pos < text.size() && text[pos] == ',') {
    ++pos;
    section = NextArg(text, pos, ",)", 49);
    if (pos < text.size() && text[pos] == ',') {
      ++pos;
      file = NextArg(text, pos, ")", 255);
    }
  }
  if (pos < text.size() && text[pos] == ')') ++pos;
  end = pos;
  // Files named here come from message texts that may carry outside data: only trusted
  // directories are read.
  if (!file.empty() && !IsTrustedFile(file)) return {};
  return ProfileGetString(section, key, "", 200, file.empty() ? nullptr : file.c_str());
}

}  // namespace

std::optional<std::string> MsgSubstitute(std::string_view input) {
  std::string text(input);
  // After a replacement the scan goes on left of its '@', so inserted text lies behind the
  // scan and its '@'s are never visited.
  for (std::size_t i = text.size(); i-- > 0;) {
    if (text[i] != '@') continue;
    std::size_t end = i + 1;
    while (end < text.size() && !EndsName(text[end])) ++end;
    std::string_view name = std::string_view(text).substr(i, end - i);
    // A variable's value is read where the list keeps it, without a copy of its own.
    std::string profileValue;
    std::string_view value;
    std::size_t replaceEnd;
    if (name.size() == 11 && StrEqualNoCase(name, "@getprofile")) {
      profileValue = GetProfileValue(text, i, replaceEnd);
      value = profileValue;
    } else {
      const char* v = NVListGet(nullptr, name);
      if (!v) continue;
      value = v;
      replaceEnd = end;
      if (replaceEnd < text.size() && text[replaceEnd] == '.') ++replaceEnd;
    }
    if (text.size() - (replaceEnd - i) + value.size() > kMsgSubstituteMax) return std::nullopt;
    text.replace(i, replaceEnd - i, value);
  }
  return text;
}
