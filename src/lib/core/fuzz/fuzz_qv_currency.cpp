// Random amount texts and settings through qvCurrencyOpt: stripping never grows the text
// and reading never fails other than by its result.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/qvcurrency.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  // Six bytes of setting: dot, comma, symbol, credit, debit and the parentheses.
  qvCurrencyOpt opt;
  auto one = [](uint8_t b) {
    qvString s;
    s = static_cast<char16_t>(b);
    return s;
  };
  opt.Dot(one(data[0]));
  opt.Comma(one(data[1]));
  opt.Symbol(one(data[2]));
  opt.CreditSymbol(one(data[3]));
  opt.DebitSymbol(one(data[4]));
  opt.LeftParen(static_cast<char16_t>(data[5]));
  std::u16string units;
  for (size_t i = 6; i < size; ++i) units += static_cast<char16_t>(data[i]);
  const qvString text(units.c_str(), static_cast<uint32_t>(units.size()));
  unsigned negatives = 0;
  if (opt.Value(text, negatives).Length() > text.Length()) __builtin_trap();
  if (negatives > text.Length() + 2) __builtin_trap();
  double amount = 0;
  opt.Value(text, amount);
  (void)opt.Value(amount, 2, size % 2);
  return 0;
}
