/*
 * Removes a picture's literals from a value, then rebuilds the value by walking the picture one
 * position at a time. Both passes treat X, x, 9 and the backslash alike, but only the second gives
 * '!' and ';' a meaning; the first takes them as literals. With the picture 99-99, "12-34" is
 * stripped to "1234" and laid out again as "12-34". In the second pass the field symbol set
 * decides how many bytes a position takes.
 */
#include "printagent/render/text_pictures.h"

#include <array>
#include <cctype>
#include <utility>

#include "printagent/merge/jobstate.h"
#include "runtime/symset.h"

namespace {

// The accented letters of Roman-8 as (capital, small) pairs.
constexpr std::array<std::pair<unsigned char, unsigned char>, 32> kAccentedPairs = {{
    {0xA1, 0xC8}, {0xA2, 0xC0}, {0xA3, 0xC9}, {0xA4, 0xC1}, {0xA5, 0xCD}, {0xA6, 0xD1}, {0xA7, 0xDD},
    {0xAD, 0xCB}, {0xAE, 0xC3}, {0xB1, 0xB2}, {0xB4, 0xB5}, {0xB6, 0xB7}, {0xD0, 0xD4}, {0xD2, 0xD6},
    {0xD3, 0xD7}, {0xD8, 0xCC}, {0xDA, 0xCE}, {0xDB, 0xCF}, {0xDC, 0xC5}, {0xDF, 0xC2}, {0xE0, 0xC4},
    {0xE1, 0xE2}, {0xE3, 0xE4}, {0xE5, 0xD5}, {0xE6, 0xD9}, {0xE7, 0xC6}, {0xE8, 0xCA}, {0xE9, 0xEA},
    {0xEB, 0xEC}, {0xED, 0xC7}, {0xEE, 0xEF}, {0xF0, 0xF1},
}};

// At most this many literals are collected from one picture.
constexpr std::size_t kMaxLiterals = 99;

}  // namespace

unsigned char CharToUpperAccented(unsigned char c) {
  if (c < 128) return static_cast<unsigned char>(std::toupper(c));
  for (auto [capital, small] : kAccentedPairs)
    if (c == small) return capital;
  return c;
}

unsigned char CharToLowerAccented(unsigned char c) {
  if (c < 128) return static_cast<unsigned char>(std::tolower(c));
  for (auto [capital, small] : kAccentedPairs)
    if (c == capital) return small;
  return c;
}

void StripPictureLiterals(std::string& text, std::string_view picture) {
  std::string literals;
  // Repeated literals count too, and the scan of the picture ends at the limit.
  for (std::size_t i = 0; i < picture.size() && literals.size() < kMaxLiterals; ++i) {
    char c = picture[i];
    if (c == '\\') {
      if (++i >= picture.size()) break;
      literals += picture[i];
    } else if (c != 'X' && c != 'x' && c != '9') {
      literals += c;
    }
  }
  if (literals.empty()) return;
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (literals.find(c) == std::string::npos) out += c;
  text = std::move(out);
}

int ApplyTextPicture(std::string& value, std::string_view picture) {
  const SymSetId set = Job().active.fieldsymbolset;
  std::string built;
  std::size_t v = 0;
  // An empty picture counts as ending in a case position, so the value passes through whole.
  bool caseLast = picture.empty();
  // The next character of the value, by the field symbol set.
  auto next = [&]() {
    std::size_t n = SymSetNextChar(std::string_view(value).substr(v), set);
    // At least one byte, so that v moves on at each position.
    return n == 0 ? std::size_t{1} : n;
  };
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const char p = picture[i];
    caseLast = false;
    if (p == 'X' || p == 'x' || p == '9') {
      if (v >= value.size()) return -983;
      std::size_t n = next();
      if (p == '9' && !(value[v] >= '0' && value[v] <= '9')) return -984;
      built.append(value, v, n);
      v += n;
    } else if (p == '!' || p == ';') {
      // When this is the picture's last position, the rest of the value follows as it is: "!"
      // makes "Abc" of "abc", while "!XX" makes "Abc" of "abcde".
      caseLast = true;
      // A value used up here ends the layout with success and drops the later literals; at an X or
      // 9 it is an error.
      if (v >= value.size()) break;
      std::size_t n = next();
      if (n == 1) {
        const unsigned char c = static_cast<unsigned char>(value[v]);
        built += static_cast<char>(p == '!' ? CharToUpperAccented(c) : CharToLowerAccented(c));
      } else {
        built.append(value, v, n);
      }
      v += n;
    } else if (p == '\\') {
      if (i + 1 < picture.size()) built += picture[++i];
    } else {
      built += p;
    }
  }
  if (caseLast && v < value.size()) built.append(value, v, std::string::npos);
  value = std::move(built);
  return 0;
}
