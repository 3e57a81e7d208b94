/*
 * Builds the full digit string of an EAN or UPC symbol and lays it out as bars, spaces, guard bars
 * and marks. UpcEanValid fixes the length and adds the check digit, and UpcEanElements then walks
 * that string through a small writer that appends to one shared element list. The order of the
 * writer's calls is the order of the symbol from left to right.
 */
#include "lib/textlayout/bc_upcean_symbols.h"

#include <string>

#include "symbology/upcean.h"

namespace qvbc {

namespace {

std::size_t UpcEanDataLength(UpcEanKind kind) {
  switch (kind) {
    case UpcEanKind::kEan13: return 12;
    case UpcEanKind::kEan8: return 7;
    case UpcEanKind::kUpcA: return 11;
  }
  return 0;
}

class UpcEanRun {
 public:
  explicit UpcEanRun(Elements& out) : out_(out) {}
  void Margin() {
    for (int i = 0; i < 3; ++i) out_.push_back({Element::kSpace, 3});
  }
  void Guard() { out_.insert(out_.end(), {{Element::kGuardBar, 0}, {Element::kSpace, 0}, {Element::kGuardBar, 0}}); }
  void Centre() {
    out_.insert(out_.end(), {{Element::kSpace, 0}, {Element::kGuardBar, 0}, {Element::kSpace, 0}, {Element::kGuardBar, 0}, {Element::kSpace, 0}});
  }
  void Mark(uint8_t n) { out_.push_back({Element::kMark, n}); }
  // Left-hand digits (space first) in set A, or reversed in set B; right-hand digits bar first.
  void Left(char16_t digit, bool setA, bool guard) {
    // The table holds widths in modules, so 1 is subtracted to get the width index. Digit 0 in set
    // A is 3, 2, 1, 1 modules, giving indices 2, 1, 0, 0; set B reads the same row backwards as 0,
    // 0, 1, 2.
    const auto& e = symbology::kUpcEanSetA[DigitValue(digit)];
    const Element::Kind bar = guard ? Element::kGuardBar : Element::kBar;
    for (std::size_t i = 0; i < 4; ++i)
      out_.push_back({i % 2 == 0 ? Element::kSpace : bar, static_cast<uint8_t>(e[setA ? i : 3 - i] - 1)});
  }
  void Right(char16_t digit, bool guard) {
    const auto& e = symbology::kUpcEanSetA[DigitValue(digit)];
    const Element::Kind bar = guard ? Element::kGuardBar : Element::kBar;
    for (std::size_t i = 0; i < 4; ++i) out_.push_back({i % 2 == 0 ? bar : Element::kSpace, static_cast<uint8_t>(e[i] - 1)});
  }

 private:
  Elements& out_;
};

}  // namespace

bool UpcEanValidChar(char16_t c) { return IsDigit16(c); }

std::u16string UpcEanValid(UpcEanKind kind, std::u16string_view data) {
  const std::size_t n = UpcEanDataLength(kind);
  std::u16string valid = KeepValid(data, UpcEanValidChar);
  // Cuts or fills at the end: for EAN-8 "5" becomes "5000000", and the check digit 5 makes it
  // "50000005".
  valid.resize(n, u'0');
  const std::string narrow(valid.begin(), valid.end());
  const int check = kind == UpcEanKind::kEan13 ? symbology::Ean13Check(narrow)
                    : kind == UpcEanKind::kEan8 ? symbology::Ean8Check(narrow)
                                                : symbology::UpcACheck(narrow);
  valid.push_back(static_cast<char16_t>(u'0' + check));
  return valid;
}

Elements UpcEanElements(UpcEanKind kind, std::u16string_view valid) {
  Elements out;
  UpcEanRun run(out);
  // Positions past the end of a short text read as zero, which keeps the symbol at its full
  // length.
  auto d = [&](std::size_t i) { return i < valid.size() ? valid[i] : u'0'; };
  switch (kind) {
    case UpcEanKind::kEan13: {
      // The leading digit gets no bars of its own; it shows only in the choice of set A or B for
      // the six digits after it.
      const uint8_t parity = symbology::kEan13Parity[DigitValue(d(0))];
      run.Margin(), run.Guard(), run.Mark(1);
      for (std::size_t p = 0; p < 6; ++p) run.Left(d(p + 1), ((parity >> (5 - p)) & 1) == 0, false);
      run.Mark(2), run.Centre(), run.Mark(3);
      for (std::size_t p = 7; p < 13; ++p) run.Right(d(p), false);
      run.Mark(4), run.Guard();
      break;
    }
    case UpcEanKind::kEan8:
      run.Guard(), run.Mark(1);
      for (std::size_t p = 0; p < 4; ++p) run.Left(d(p), true, false);
      run.Mark(2), run.Centre(), run.Mark(3);
      for (std::size_t p = 4; p < 8; ++p) run.Right(d(p), false);
      run.Mark(4), run.Guard();
      break;
    case UpcEanKind::kUpcA:
      run.Margin(), run.Guard();
      // The first digit uses guard bars and comes before mark 1, so the group between marks 1 and
      // 2 is digits 1 to 5. The last digit likewise follows mark 4.
      run.Left(d(0), true, true), run.Mark(1);
      for (std::size_t p = 1; p < 6; ++p) run.Left(d(p), true, false);
      run.Mark(2), run.Centre(), run.Mark(3);
      for (std::size_t p = 6; p < 11; ++p) run.Right(d(p), false);
      run.Mark(4), run.Right(d(11), true);
      run.Guard(), run.Margin();
      break;
  }
  return out;
}

}  // namespace qvbc
