// Code 128 and UCC/EAN-128. Types 13, 14 and 15 start in subset A, B or C; type 18 starts
// in subset C with FNC1 and reads a lower-case f as FNC1. With ExtendedBarCode on, the
// escapes of the value give the special characters and change the subset.
//
// Symbol character: bar, space, bar, space, bar, space, 11 modules in all; the stop adds
// a final bar of two modules. Check character: Mod 103 of the start's value plus each
// later character's value times its place (the character after the start has place 1).
//
// Subset C holds digit pairs only. What it cannot hold (a non-digit, a last digit without
// a partner) goes out in subset B after CODE B, so no character is lost; a run of four or
// more digits then returns to subset C. Subsets A and B each take the characters of the
// other through SHIFT (one character) or a code change (two or more).
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "printagent/merge/jobstate.h"
#include "printagent/render/barcode_generators.h"
#include "runtime/ascii.h"
#include "symbology/code128.h"

namespace {

enum : uint8_t {
  kFnc3 = 96,
  kFnc2 = 97,
  kShift = 98,
  kCodeC = 99,
  kCodeB = 100,
  kCodeA = 101,
  kFnc1 = 102,
  kStartA = 103,
  kStartB = 104,
  kStartC = 105,
  kStop = 106,
};
constexpr uint8_t kFnc4B = 100;      // the value \4 gives
constexpr uint8_t kEscapeD = 95;     // the value \D gives
constexpr uint8_t kBackslash = 60;   // a backslash character in subsets A and B
constexpr std::size_t kCode128MaxSymbolChars = 100;  // start, FNC1, data, check and stop

enum class Subset { A, B, C };

constexpr auto InA = symbology::Code128InA;
constexpr auto InB = symbology::Code128InB;
constexpr auto ValueA = symbology::Code128ValueA;
constexpr auto ValueB = symbology::Code128ValueB;
using ascii::IsDigit;

class SymbolList {
 public:
  // Adds the characters when all of them fit before the check character and the stop.
  bool Add(std::initializer_list<uint8_t> values) {
    if (list_.size() + values.size() + 2 > kCode128MaxSymbolChars) {
      full_ = true;
      return false;
    }
    list_.insert(list_.end(), values);
    return true;
  }
  bool full() const { return full_; }
  std::vector<uint8_t>& list() { return list_; }

 private:
  std::vector<uint8_t> list_;
  bool full_ = false;
};

std::size_t DigitRun(std::string_view v, std::size_t i) {
  std::size_t n = 0;
  while (i + n < v.size() && IsDigit(v[i + n])) ++n;
  return n;
}

}  // namespace

std::vector<uint8_t> Code128Symbols(std::string_view v, int type, bool extended) {
  SymbolList out;
  Subset subset = Subset::B;
  switch (type) {
    case kBarCode128A: out.Add({kStartA}), subset = Subset::A; break;
    case kBarCode128C: out.Add({kStartC}), subset = Subset::C; break;
    case kBarUCC128: out.Add({kStartC, kFnc1}), subset = Subset::C; break;
    default: out.Add({kStartB}); break;
  }
  bool ucc = type == kBarUCC128;  // f is FNC1 until an escape chooses a subset
  bool fallback = false;          // in subset B only because subset C could not hold a character

  std::size_t i = 0;
  while (i < v.size() && !out.full()) {
    const char c = v[i];
    if (ucc && c == 'f') {
      out.Add({kFnc1});
      ++i;
      continue;
    }
    if (extended && c == '\\') {
      if (i + 1 >= v.size()) break;  // a backslash that ends the value selects nothing
      const char e = v[i + 1];
      bool handled = true;
      switch (e) {
        case '1': out.Add({kFnc1}); break;
        case '2': out.Add({kFnc2}); break;
        case '3': out.Add({kFnc3}); break;
        case '4': out.Add({kFnc4B}); break;
        case 'A': out.Add({kCodeA}), subset = Subset::A, ucc = fallback = false; break;
        case 'B': out.Add({kCodeB}), subset = Subset::B, ucc = fallback = false; break;
        case 'C': out.Add({kCodeC}), subset = Subset::C, ucc = fallback = false; break;
        case 'D': out.Add({kEscapeD}); break;
        case 'S': out.Add({kShift}); break;
        case '\\': out.Add({kBackslash}); break;
        default: handled = false; break;
      }
      i += handled ? 2 : 1;  // otherwise only the backslash is dropped
      continue;
    }
    if (subset == Subset::C) {
      if (IsDigit(c) && i + 1 < v.size() && IsDigit(v[i + 1])) {
        out.Add({static_cast<uint8_t>((c - '0') * 10 + (v[i + 1] - '0'))});
        i += 2;
        continue;
      }
      if (out.Add({kCodeB})) subset = Subset::B, fallback = true;
      continue;
    }
    if (fallback && DigitRun(v, i) >= 4 && DigitRun(v, i) % 2 == 0) {
      if (out.Add({kCodeC})) subset = Subset::C, fallback = false;
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    const bool here = subset == Subset::A ? InA(u) : InB(u);
    const bool there = subset == Subset::A ? InB(u) : InA(u);
    if (here || !there) {
      // Bytes past 127 have no place in either subset and are sent as a blank.
      out.Add({u >= 128 ? uint8_t{0} : subset == Subset::A ? ValueA(u) : ValueB(u)});
    } else {
      const bool runOn = i + 1 < v.size() && !(subset == Subset::A ? InA(static_cast<unsigned char>(v[i + 1]))
                                                                   : InB(static_cast<unsigned char>(v[i + 1])));
      const uint8_t value = subset == Subset::A ? ValueB(u) : ValueA(u);
      if (runOn) {
        if (!out.Add({subset == Subset::A ? kCodeB : kCodeA, value})) break;
        subset = subset == Subset::A ? Subset::B : Subset::A;
        fallback = false;
      } else if (!out.Add({kShift, value})) {
        break;
      }
    }
    ++i;
  }

  std::vector<uint8_t>& list = out.list();
  list.push_back(symbology::Code128Check(list));
  list.push_back(kStop);
  return list;
}

int BuildCode128(const BarcodeBuild& b) {
  const std::vector<uint8_t> symbols = Code128Symbols(b.value, b.type, Job().active.ExtendedBarcode > 0);
  SetBarcodeCheckChar(symbols[symbols.size() - 2]);
  BarRunner run(b);
  for (uint8_t s : symbols) run.ModulePattern(symbology::kCode128Patterns[s]);
  run.Bar(b.bars[1]);
  return run.Width();
}
