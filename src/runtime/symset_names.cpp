// Symbol sets by name: set numbers, "ACP_" and "OEMCP_" code pages, encoding names (the
// built-in list, then [Encoding] of the program's INI file) and descriptions.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

#include "port/iconv.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"
#include "runtime/symset.h"
#include "runtime/symset_internal.h"

namespace {

bool StartsWithDigit(std::string_view s) { return !s.empty() && std::isdigit(static_cast<unsigned char>(s[0])); }

bool HasPrefixNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && StrEqualNoCase(s.substr(0, prefix.size()), prefix);
}

// The view need not end in a zero byte, so strtol gets a copy. It stops at the first character
// that is no digit: "1252x" gives 1252. The clamp matters where long has 64 bits: 99999999999
// gives INT32_MAX instead of wrapping round to some other set number.
int32_t LeadingNumber(std::string_view s) {
  long v = std::strtol(std::string(s).c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

// A set number that names an existing set, else -1.
SymSetId Existing(SymSetId n) { return SymSetGet(n) ? n : kSymSetNone; }

SymSetId ByCodePage(SymSetKeyKind kind, std::string_view digits) {
  const SymSetInfo* s = SymSetFind(kind, LeadingNumber(digits));
  return s ? s->number : kSymSetNone;
}

}  // namespace

SymSetId SymSetFromEncodingName(std::string_view name) {
  if (name.empty()) return kSymSetNone;
  // A built-in name settles the answer: when its set does not exist the result is -1 and
  // [Encoding] is not asked.
  for (const SymSetEncodingName& e : SymSetEncodingNames())
    if (StrEqualNoCase(e.name, name)) return Existing(e.set);
  // The value has to begin with a digit; another encoding name there is not followed and gives -1.
  std::string value = ProfileGetString("Encoding", name);
  if (StartsWithDigit(value)) return Existing(LeadingNumber(value));
  return kSymSetNone;
}

SymSetId SymSetFromName(std::string_view name) {
  if (name.empty()) return kSymSetNone;
  // A leading digit makes the whole name a number, so a description that starts with a digit is
  // not found through this function.
  if (StartsWithDigit(name)) return Existing(LeadingNumber(name));
  // Without a digit after the prefix the name goes on to the encoding names and descriptions.
  if (HasPrefixNoCase(name, "ACP_") && StartsWithDigit(name.substr(4)))
    return ByCodePage(kSymSetKeyWinCodePage, name.substr(4));
  if (HasPrefixNoCase(name, "OEMCP_") && StartsWithDigit(name.substr(6)))
    return ByCodePage(kSymSetKeyOemCodePage, name.substr(6));
  if (SymSetId s = SymSetFromEncodingName(name); s != kSymSetNone) return s;
  const SymSetInfo* s = SymSetFind(kSymSetKeyDescription, name);
  return s ? s->number : kSymSetNone;
}

SymSetId SymSetFromSystemCodePage() {
  int cp = port::SystemAnsiCodePage();
  // 0 is also the default code page of user-defined sets, so looking up "ACP_0" could give a set
  // that merely names no code page.
  if (cp == 0) return kSymSetNone;
  return SymSetFromName("ACP_" + std::to_string(cp));
}
