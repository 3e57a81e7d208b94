#include "symbology/upcean.h"

#include "symbology/two_of_five.h"

namespace symbology {

namespace {

// The check of the first n characters; missing ones stand as 0 in front of the weights,
// as a number too short is filled to its length with zeros at the end.
int CheckOfFirst(std::string_view digits, std::size_t n) {
  std::array<char, 12> buffer{};
  const std::string_view head = digits.substr(0, n < digits.size() ? n : digits.size());
  for (std::size_t i = 0; i < n; ++i) buffer[i] = i < head.size() ? head[i] : '0';
  return Mod10Weighted31(std::string_view(buffer.data(), n));
}

}  // namespace

int Ean13Check(std::string_view digits) { return CheckOfFirst(digits, 12); }
int Ean8Check(std::string_view digits) { return CheckOfFirst(digits, 7); }
int UpcACheck(std::string_view digits) { return CheckOfFirst(digits, 11); }

}  // namespace symbology
