// Named currency sets: a process-wide table of (name, settings), filled from INI
// sections "Currency_NAME", whose keys are the currency keys of section [Special]:
//   CurrencyComma CurrencyCR CurrencyDB CurrencyDot CurrencyLocation (LEFT or RIGHT)
//   CurrencyParenthesis CurrencyParentheses CurrencySymbol CurrencyInDot CurrencyInComma
// "(DEFAULT)" keeps the value a fresh set starts with, "(NONE)" is the empty text.
#include <cstring>
#include <utility>
#include <vector>

#include "printagent/merge/jobstate.h"
#include "printagent/merge/option_codes.h"
#include "printagent/merge/option_parsers.h"
#include "printagent/merge/option_tables.h"
#include "printagent/render/field_pictures.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace {

struct NamedCurrencySet {
  std::string name;
  CurrencySettings settings;
};
std::vector<NamedCurrencySet> g_sets;

// The key listing of a section is read into this many bytes; each value into 256.
constexpr std::size_t kKeyListSize = 1024;
constexpr std::size_t kValueSize = 256;

bool IsCurrencyCode(int code) { return (code >= kOptCurrencyComma && code <= kOptCurrencySymbol) || code == kOptCurrencyInDot || code == kOptCurrencyInComma; }

}  // namespace

const CurrencySettings* FindCurrencySet(std::string_view name) {
  for (const NamedCurrencySet& s : g_sets)
    if (s.name == name) return &s.settings;
  return nullptr;
}

void ClearCurrencySets() { g_sets.clear(); }

int LoadCurrencySet(std::string_view name) {
  const std::string section = "Currency_" + std::string(name);
  std::string keys(kKeyListSize, '\0');
  int n = ProfileGetString(section, nullptr, "", keys.data(), keys.size());
  if (n == 0 || keys[0] == '\0') {
    MsgReportStr(-26, section.c_str());
    return -99;
  }
  NamedCurrencySet entry;
  entry.name = std::string(name);
  CurrencySettings& c = entry.settings;
  c.decimalPoint = ".";
  c.thousandsSeparator = ",";
  c.symbolPosition = 0;
  c.symbol = "$";
  c.credit = "CR";
  c.debit = "DB";
  c.parentheses = "()";
  c.inputDecimalPoint = Job().active.currency.inputDecimalPoint;
  c.inputThousandsSeparator = Job().active.currency.inputThousandsSeparator;

  for (const char* key = keys.data(); *key != '\0' && key < keys.data() + keys.size(); key += std::strlen(key) + 1) {
    const int code = FindIniOption("Special", key);
    if (code == 1) continue;
    std::string value = ProfileGetString(section, key, "", kValueSize);
    if (value.empty()) {
      MsgReportStr2(-27, key, section.c_str());
      return -99;
    }
    if (!IsCurrencyCode(code)) {
      MsgReportStr2(-27, key, section.c_str());
      continue;
    }
    if (StrEqualNoCase(value, "(DEFAULT)")) continue;
    if (StrEqualNoCase(value, "(NONE)")) value.clear();
    // A parenthesis pair of one or two characters is taken as it is, so "\\" and "\" stay.
    if (!(code == kOptCurrencyParenthesis && value.size() <= 2)) DecodeEscapes(value);
    SetCurrencyOption(code, value.c_str(), c);
  }
  g_sets.push_back(std::move(entry));
  return 0;
}
