// Code 39 (also LOGMARS and every type number without a generator of its own) and the
// width-only Code 93.
//
// Code 39 symbol character: nine elements, bar space bar space bar space bar space bar,
// three of them wide; characters are separated by the inter-character gap. The alphabet
// order gives each character its value for the Mod 43 check character.
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>
#include <cstdint>
#include <vector>

#include "printagent/render/barcode_generators.h"
#include "symbology/code39.h"

namespace {

using symbology::kCode39Patterns;
using symbology::kCode39StartStop;
constexpr const char* kAlphabet = symbology::kCode39Alphabet;
constexpr uint8_t kSpaceValue = 38;
constexpr std::size_t kCode39MaxSymbolChars = 108;

uint8_t Code39Value(char c) {
  const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (uint8_t i = 0; i < kCode39StartStop + 1; ++i)
    if (kAlphabet[i] == u && u != '\0') return i;
  return kSpaceValue;
}

}  // namespace

int BuildCode39(const BarcodeBuild& b) {
  std::vector<uint8_t> symbols;
  symbols.reserve(kCode39MaxSymbolChars + 2);
  if (b.value.empty() || b.value.front() != '*') symbols.push_back(kCode39StartStop);
  for (char c : b.value) {
    if (symbols.size() >= kCode39MaxSymbolChars) break;
    symbols.push_back(Code39Value(c));
  }
  // A lone start (the empty value, or a value of only *) gets its stop too.
  if (symbols.size() == 1 || symbols.back() != kCode39StartStop) symbols.push_back(kCode39StartStop);
  if (b.checkMode != 0) {
    const uint8_t check = symbology::Mod43Check(symbols);
    symbols.insert(symbols.end() - 1, check);
    SetBarcodeCheckChar(static_cast<uint8_t>(kAlphabet[check]));
  }

  const int gap = b.spaces[2] > 0 ? b.spaces[2] : b.spaces[0];
  BarRunner run(b);
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    run.WidePattern(kCode39Patterns[symbols[i]], 9);
    if (i + 1 < symbols.size()) run.Space(gap);
  }
  return run.Width();
}

// Code 93: six elements a character (bar space bar space bar space, nine modules), start,
// data, the check characters C (weights 1 to 20 from the right, modulo 47) and K (1 to
// 15, over the data and C), stop and a one-module termination bar; 9 x n + 37 modules.
// Characters outside the 43 of the basic set go as the full-ASCII pair of a shift
// character and a letter; bytes past 127 have no pair and go as a blank.
namespace {

// Module counts, values 0 to 46 (the basic set, then the shifts ($) (%) (/) (+)), and
// start/stop at 47.
constexpr std::array<std::string_view, 48> kCode93 = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111",
    "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112",
    "132111", "111123", "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221",
    "221121", "222111", "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211", "111141",
};
constexpr uint8_t kShiftDollar = 43, kShiftPercent = 44, kShiftSlash = 45, kShiftPlus = 46, kStartStop93 = 47;

uint8_t Letter(char c) { return static_cast<uint8_t>(10 + (c - 'A')); }

// The symbol characters of one byte.
void AddCode93Char(std::vector<uint8_t>& out, unsigned char c) {
  const char* basic = std::strchr("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", c);
  if (c != 0 && basic != nullptr) {
    out.push_back(static_cast<uint8_t>(basic - "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"));
    return;
  }
  auto pair = [&out](uint8_t shift, char letter) { out.insert(out.end(), {shift, Letter(letter)}); };
  if (c == 0) return pair(kShiftPercent, 'U');
  if (c < 27) return pair(kShiftDollar, static_cast<char>('A' + c - 1));
  if (c < 32) return pair(kShiftPercent, static_cast<char>('A' + c - 27));
  if (c >= 'a' && c <= 'z') return pair(kShiftPlus, static_cast<char>(c - 'a' + 'A'));
  if (c == ':') return pair(kShiftSlash, 'Z');
  if (c >= '!' && c <= ',') return pair(kShiftSlash, static_cast<char>('A' + c - '!'));
  if (c >= ';' && c <= '?') return pair(kShiftPercent, static_cast<char>('F' + c - ';'));
  if (c == '@') return pair(kShiftPercent, 'V');
  if (c >= '[' && c <= '_') return pair(kShiftPercent, static_cast<char>('K' + c - '['));
  if (c == '`') return pair(kShiftPercent, 'W');
  if (c >= '{' && c <= 127) return pair(kShiftPercent, static_cast<char>('P' + c - '{'));
  out.push_back(38);  // a blank
}

uint8_t Code93Check(const std::vector<uint8_t>& values, int maxWeight) {
  int sum = 0, weight = 1;
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    sum += *it * weight;
    weight = weight == maxWeight ? 1 : weight + 1;
  }
  return static_cast<uint8_t>(sum % 47);
}

}  // namespace

int BuildCode93(const BarcodeBuild& b) {
  std::vector<uint8_t> values;
  for (char c : b.value) {
    if (values.size() >= kCode39MaxSymbolChars) break;
    AddCode93Char(values, static_cast<unsigned char>(c));
  }
  values.push_back(Code93Check(values, 20));
  values.push_back(Code93Check(values, 15));

  // Elements one to four modules wide, all from the module width.
  std::array<int32_t, 4> widths{};
  for (std::size_t m = 0; m < widths.size(); ++m) widths[m] = SatInt(int64_t{b.bars[0]} * static_cast<int64_t>(m + 1));
  BarcodeBuild modules = b;
  modules.bars = widths;
  modules.spaces = widths;
  BarRunner run(modules);
  auto character = [&](uint8_t v) { run.ModulePattern(kCode93[v]); };
  character(kStartStop93);
  for (uint8_t v : values) character(v);
  character(kStartStop93);
  run.Bar(b.bars[0]);
  return run.Width();
}
