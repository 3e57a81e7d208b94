// The Plessey family: MSI (digits, four bits each, most significant first, Mod 10 and
// Mod 11 check digits) and Plessey (hexadecimal characters, four bits each, least
// significant first, always two CRC check characters). A 1 bit is a wide bar and a narrow
// space, a 0 bit a narrow bar and a wide space.
#include <cstdint>
#include <string>
#include <vector>

#include "printagent/render/barcode_generators.h"

namespace {

constexpr std::size_t kPlesseyMaxChars = 108;

// Mod 10 over digit characters: the rightmost digit and every second one leftwards are
// doubled (a doubled value above 9 counts its digit sum).
int MsiMod10(const std::string& digits) {
  int sum = 0;
  bool doubled = true;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, doubled = !doubled) {
    int v = *it - '0';
    if (doubled) v = v * 2 > 9 ? v * 2 % 10 + 1 : v * 2;
    sum += v;
  }
  return (10 - sum % 10) % 10;
}

// Mod 11 with weights 2 to 7 from the rightmost digit; 11 becomes 0 and 10 becomes 1.
int MsiMod11(const std::string& digits) {
  int sum = 0, weight = 2;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += (*it - '0') * weight;
    weight = weight == 7 ? 2 : weight + 1;
  }
  const int check = 11 - sum % 11;
  return check == 11 ? 0 : check == 10 ? 1 : check;
}

void BitElement(BarRunner& run, const BarcodeBuild& b, bool one) {
  run.Bar(b.bars[one ? 1 : 0]);
  run.Space(b.spaces[one ? 0 : 1]);
}

// Plessey CRC: divisor x^8 + x^7 + x^6 + x^5 + x^3 + 1 as bits from x^8 down.
constexpr uint8_t kCrcDivisor[9] = {1, 1, 1, 1, 0, 1, 0, 0, 1};

}  // namespace

int BuildMSI(const BarcodeBuild& b) {
  std::string digits;
  for (char c : b.value)
    if (c >= '0' && c <= '9' && digits.size() < kPlesseyMaxChars) digits.push_back(c);
  switch (b.checkMode) {
    case 1:
    case 4: {
      const char check = static_cast<char>('0' + MsiMod10(digits));
      digits.push_back(check);
      SetBarcodeCheckChar(static_cast<uint8_t>(check));
      break;
    }
    case 2:
    case 3: {
      const int first = b.checkMode == 2 ? MsiMod10(digits) : MsiMod11(digits);
      digits.push_back(static_cast<char>('0' + first));
      const int second = MsiMod10(digits);
      digits.push_back(static_cast<char>('0' + second));
      SetBarcodeCheckChar(static_cast<uint8_t>(first * 10 + second));
      break;
    }
    default: break;
  }

  BarRunner run(b);
  run.Bar(b.bars[1]);
  run.Space(b.spaces[0]);
  for (char c : digits)
    for (int bit = 3; bit >= 0; --bit) BitElement(run, b, (((c - '0') >> bit) & 1) != 0);
  run.Bar(b.bars[0]);
  run.Space(b.spaces[1]);
  run.Bar(b.bars[0]);
  run.Space(b.spaces[1]);
  return run.Width();
}

int BuildPlessey(const BarcodeBuild& b) {
  std::vector<uint8_t> bits;
  std::size_t chars = 0;
  for (char c : b.value) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (v < 0) continue;
    if (chars++ >= kPlesseyMaxChars) break;
    for (int bit = 0; bit < 4; ++bit) bits.push_back(static_cast<uint8_t>((v >> bit) & 1));
  }
  // The remainder of the data bits followed by eight zero bits.
  std::vector<uint8_t> work(bits);
  work.resize(bits.size() + 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (work[i] != 0)
      for (std::size_t k = 0; k < 9; ++k) work[i + k] ^= kCrcDivisor[k];
  uint8_t crc = 0;
  const std::size_t dataBits = bits.size();
  for (std::size_t k = 0; k < 8; ++k) {
    const uint8_t r = work[dataBits + k];
    bits.push_back(r);
    crc = static_cast<uint8_t>(crc | (r << k));
  }
  SetBarcodeCheckChar(crc);

  BarRunner run(b);
  for (uint8_t bit : {1, 1, 0, 1}) BitElement(run, b, bit != 0);
  for (uint8_t bit : bits) BitElement(run, b, bit != 0);
  for (uint8_t bit : {1, 0, 0, 1}) BitElement(run, b, bit != 0);
  run.Bar(b.bars[1]);
  run.Space(b.spaces[0]);
  return run.Width();
}
