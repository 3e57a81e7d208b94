// The prefix and separator choice over arbitrary value texts and job cards: the first
// bytes are the job card, the rest the value (UTF-16 units from byte pairs). Checks that a
// chosen prefix begins no line of the value and is one the reader takes, that a chosen
// separator occurs nowhere in the value, and that neither is a character the agent
// substitutes in the switch's argument.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lib/core/qvexception.h"
#include "lib/xmldata/dat_prefix.h"

namespace {

qvString Units(const uint8_t* data, size_t size) {
  qvString s;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    s += c == 0 ? u' ' : c;
  }
  return s;
}

bool BeginsLine(const qvString& text, char16_t c) {
  for (uint32_t i = 0; i < text.Length(); ++i)
    if ((i == 0 || text[i - 1] == u'\n' || text[i - 1] == u'\r') && text[i] == c) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t cardBytes = std::min<size_t>(data[0], size - 1);
  const qvString card = Units(data + 1, cardBytes);
  const qvString text = Units(data + 1 + cardBytes, size - 1 - cardBytes);
  qvDatLineRules rules;
  try {
    rules = qvDatLineRules::Defaults().AfterJobCard(card);
  } catch (const qvExFull&) {
    return 0;
  }
  const char16_t prefix = qvDatChoosePrefix(text, rules);
  if (prefix != 0) {
    if (BeginsLine(text, prefix)) std::abort();
    if (prefix != u'^' && !rules.prefixUsable(prefix)) std::abort();
    if (rules.substitutes(prefix)) std::abort();
  }
  qvString taken;
  taken += prefix == 0 ? u'^' : prefix;
  const char16_t separator = qvDatChooseSeparator(text, qvString(u"name"), rules, taken);
  if (separator != 0 && (text.CharInString(separator) || taken.CharInString(separator) || rules.endsRecord(separator) ||
                         rules.substitutes(separator)))
    std::abort();
  return 0;
}
