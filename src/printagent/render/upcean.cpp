// EAN and UPC symbols: UPC-A, UPC-E, EAN-13, EAN-8, their two- and five-digit add-ons and
// the add-on alone. Besides the bars they hand back the check digit and the four guard
// positions that the human-readable line is placed by.
//
// Character sets, from the module counts of set A (space, bar, space, bar):
//   set A (left, odd parity)   the counts as space, bar, space, bar
//   set B (left, even parity)  the counts from the last to the first, as space, bar, space, bar
//   set C (right)              the counts as bar, space, bar, space
// An element n modules wide takes width index n - 1 of the bar or space array.
#include <array>
#include <cstdint>
#include <string>

#include "printagent/render/barcode_generators.h"
#include "symbology/upcean.h"

namespace {

using symbology::kEan13Parity;
constexpr const auto& kSetA = symbology::kUpcEanSetA;
// Left-half parity of UPC-E (number system 0) by its check digit; 1 is set B, bit 5 the
// first of the six digits.
constexpr std::array<uint8_t, 10> kUpcEParity = {0b111000, 0b110100, 0b110010, 0b110001, 0b101100,
                                                 0b100110, 0b100011, 0b101010, 0b101001, 0b100101};
// Five-digit add-on parity by its checksum; bit 4 the first digit.
constexpr std::array<uint8_t, 10> kAddOn5Parity = {0b11000, 0b10100, 0b10010, 0b10001, 0b01100,
                                                   0b00110, 0b00011, 0b01010, 0b01001, 0b00101};

enum class Set { A, B, C };

// How one build is laid out.
struct UpcEanLayout {
  enum Main { kNone, kUPCA, kUPCE, kEAN13, kEAN8 } main = kNone;
  int digitsRead = 0;
  int addOn = 0;  // 0, 2 or 5 digits
};

UpcEanLayout LayoutOf(int type, std::size_t valueLength) {
  switch (type) {
    case kBarUPCA: return {UpcEanLayout::kUPCA, 12, 0};
    case kBarUPCA2: return {UpcEanLayout::kUPCA, 12, 2};
    case kBarUPCA5: return {UpcEanLayout::kUPCA, 12, 5};
    case kBarUPCE: return {UpcEanLayout::kUPCE, 12, 0};
    case kBarUPCE2: return {UpcEanLayout::kUPCE, 12, 2};
    case kBarUPCE5: return {UpcEanLayout::kUPCE, 12, 5};
    case kBarEAN13: return {UpcEanLayout::kEAN13, 13, 0};
    case kBarEAN13Add2: return {UpcEanLayout::kEAN13, 13, 2};
    case kBarEAN13Add5: return {UpcEanLayout::kEAN13, 13, 5};
    case kBarEAN8: return {UpcEanLayout::kEAN8, 13, 0};
    case kBarEAN8Add2: return {UpcEanLayout::kEAN8, 13, 2};
    case kBarEAN8Add5: return {UpcEanLayout::kEAN8, 13, 5};
    case kBarAddOn2: return {UpcEanLayout::kNone, 0, 2};
    case kBarAddOn5: return {UpcEanLayout::kNone, 0, valueLength == 2 ? 2 : 5};
    default:  // kBarAddOnAuto
      return {UpcEanLayout::kNone, 0, valueLength == 2 ? 2 : valueLength == 5 ? 5 : 0};
  }
}

// The digits of text, non-digits skipped, filled with 0 to n positions.
std::string DigitsOf(std::string_view text, int n) {
  std::string d;
  for (char c : text)
    if (c >= '0' && c <= '9' && static_cast<int>(d.size()) < n) d.push_back(c);
  d.resize(static_cast<std::size_t>(n), '0');
  return d;
}

int Digit(const std::string& d, int position) { return d[static_cast<std::size_t>(position - 1)] - '0'; }

// The check digit of a UPC-E symbol is that of the UPC-A number it stands for (number
// system 0), which the six digits expand to by their last digit.
int UpcECheck(const std::string& d) {
  const std::string e = d.substr(0, 6);
  std::string a = "0";
  switch (e[5]) {
    case '0': case '1': case '2': a += e.substr(0, 2) + e[5] + "0000" + e.substr(2, 3); break;
    case '3': a += e.substr(0, 3) + "00000" + e.substr(3, 2); break;
    case '4': a += e.substr(0, 4) + "00000" + e[4]; break;
    default: a += e.substr(0, 5) + "0000" + e[5]; break;
  }
  return symbology::UpcACheck(a);
}

class EanDrawer {
 public:
  EanDrawer(const BarcodeBuild& b, BarRunner& run) : b_(b), run_(run) {}

  enum class Height { kFull, kShort, kGap, kUpcAddOn };
  void Bars(std::initializer_list<int> modules, bool barFirst, Height h) {
    bool bar = barFirst;
    for (int m : modules) {
      const auto index = static_cast<std::size_t>(m - 1);
      if (bar) {
        switch (h) {
          case Height::kFull: run_.FullBar(b_.bars[index]); break;
          case Height::kShort: run_.ShortBar(b_.bars[index]); break;
          case Height::kGap: run_.Bar(b_.bars[index]); break;
          case Height::kUpcAddOn: run_.BarIn(b_.bars[index], kGapShortLeft, b_.gapRight); break;
        }
      } else {
        run_.Space(b_.spaces[index]);
      }
      bar = !bar;
    }
  }
  void Character(int digit, Set set, Height h) {
    const auto& c = kSetA[static_cast<std::size_t>(digit)];
    switch (set) {
      case Set::A: Bars({c[0], c[1], c[2], c[3]}, false, h); break;
      case Set::B: Bars({c[3], c[2], c[1], c[0]}, false, h); break;
      case Set::C: Bars({c[0], c[1], c[2], c[3]}, true, h); break;
    }
  }
  void Guard() { Bars({1, 1, 1}, true, Height::kFull); }
  void Centre() { Bars({1, 1, 1, 1, 1}, false, Height::kFull); }

 private:
  const BarcodeBuild& b_;
  BarRunner& run_;
};

void DrawAddOn(EanDrawer& draw, const std::string& d, EanDrawer::Height h) {
  const int n = static_cast<int>(d.size());
  uint8_t parity = 0;  // bit n-1 the first digit; 1 is set B
  if (n == 2) {
    parity = static_cast<uint8_t>((Digit(d, 1) * 10 + Digit(d, 2)) % 4);
  } else {
    const int sum = 3 * (Digit(d, 1) + Digit(d, 3) + Digit(d, 5)) + 9 * (Digit(d, 2) + Digit(d, 4));
    parity = kAddOn5Parity[static_cast<std::size_t>(sum % 10)];
  }
  // Start: a bar, a space and a two-module bar drawn as two one-module bars.
  draw.Bars({1, 1, 1}, true, h);
  draw.Bars({1}, true, h);
  for (int p = 1; p <= n; ++p) {
    if (p > 1) draw.Bars({1, 1}, false, h);
    draw.Character(Digit(d, p), ((parity >> (n - p)) & 1) != 0 ? Set::B : Set::A, h);
  }
}

}  // namespace

int BuildUPCEAN(const BarcodeBuild& b) {
  const UpcEanLayout layout = LayoutOf(b.type, b.value.size());
  BarRunner run(b);
  EanDrawer draw(b, run);
  using H = EanDrawer::Height;

  std::string d = DigitsOf(b.value, layout.digitsRead);
  const bool check = b.checkMode != 0;
  auto setCheck = [&](int position, int value) {
    d[static_cast<std::size_t>(position - 1)] = static_cast<char>('0' + value);
    SetBarcodeCheckChar(static_cast<uint8_t>('0' + value));
  };
  switch (layout.main) {
    case UpcEanLayout::kUPCA:
      SetGuardPosition(0, 0);
      if (check) setCheck(12, symbology::UpcACheck(d));
      draw.Guard();
      draw.Character(Digit(d, 1), Set::A, H::kFull);
      SetGuardPosition(0, run.x());
      for (int p = 2; p <= 6; ++p) draw.Character(Digit(d, p), Set::A, H::kShort);
      SetGuardPosition(1, run.x());
      draw.Centre();
      SetGuardPosition(2, run.x());
      for (int p = 7; p <= 11; ++p) draw.Character(Digit(d, p), Set::C, H::kShort);
      SetGuardPosition(3, run.x());
      draw.Character(Digit(d, 12), Set::C, H::kFull);
      draw.Guard();
      break;
    case UpcEanLayout::kUPCE: {
      if (check) setCheck(7, UpcECheck(d));
      // Without a computed check digit the seventh digit of the value selects the parity.
      const uint8_t parity = kUpcEParity[static_cast<std::size_t>(Digit(d, 7))];
      draw.Guard();
      SetGuardPosition(0, run.x());
      for (int p = 1; p <= 6; ++p)
        draw.Character(Digit(d, p), ((parity >> (6 - p)) & 1) != 0 ? Set::B : Set::A, H::kShort);
      SetGuardPosition(1, run.x());
      draw.Bars({1, 1, 1, 1, 1, 1}, false, H::kFull);
      break;
    }
    case UpcEanLayout::kEAN13: {
      if (check) setCheck(13, symbology::Ean13Check(d));
      const uint8_t parity = kEan13Parity[static_cast<std::size_t>(Digit(d, 1))];
      draw.Guard();
      SetGuardPosition(0, run.x());
      for (int p = 2; p <= 7; ++p)
        draw.Character(Digit(d, p), ((parity >> (7 - p)) & 1) != 0 ? Set::B : Set::A, H::kShort);
      SetGuardPosition(1, run.x());
      draw.Centre();
      SetGuardPosition(2, run.x());
      for (int p = 8; p <= 13; ++p) draw.Character(Digit(d, p), Set::C, H::kShort);
      SetGuardPosition(3, run.x());
      draw.Guard();
      break;
    }
    case UpcEanLayout::kEAN8:
      if (check) setCheck(8, symbology::Ean8Check(d));
      draw.Guard();
      SetGuardPosition(0, run.x());
      for (int p = 1; p <= 4; ++p) draw.Character(Digit(d, p), Set::A, H::kShort);
      SetGuardPosition(1, run.x());
      draw.Centre();
      SetGuardPosition(2, run.x());
      for (int p = 5; p <= 8; ++p) draw.Character(Digit(d, p), Set::C, H::kShort);
      SetGuardPosition(3, run.x());
      draw.Guard();
      break;
    case UpcEanLayout::kNone: break;
  }
  if (layout.addOn == 0) return run.Width();

  std::string_view source = b.value;
  if (layout.main == UpcEanLayout::kNone) {
    source = source.substr(0, static_cast<std::size_t>(layout.addOn));
  } else {
    if (source.size() > static_cast<std::size_t>(layout.addOn))
      source = source.substr(source.size() - static_cast<std::size_t>(layout.addOn));
    // The add-on stands seven modules (unscaled) right of the main symbol.
    const int mainWidth = SatAdd(run.Width(), int64_t{7} * b.bars[0]);
    BarcodeBuild addOnBuild = b;
    addOnBuild.x = SatAdd(b.x, mainWidth);
    BarRunner addOnRun(addOnBuild);
    EanDrawer addOnDraw(addOnBuild, addOnRun);
    DrawAddOn(addOnDraw, DigitsOf(source, layout.addOn), layout.main == UpcEanLayout::kEAN13 || layout.main == UpcEanLayout::kEAN8
                                                             ? H::kFull
                                                             : H::kUpcAddOn);
    return SatAdd(mainWidth, addOnRun.Width());
  }
  DrawAddOn(draw, DigitsOf(source, layout.addOn), H::kGap);
  return run.Width();
}
