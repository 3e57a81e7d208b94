// The tokens of a definition record: texts (quoted with the definition's quote character,
// a doubled quote standing for one) and words (numbers, switch letters, operators).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct TransTokenizer {
  std::string_view line;
  std::size_t pos = 0;
  char quote = '\0';

  void SkipBlanks();
  bool AtEnd();  // only blanks, tabs and the line end are left
  // A text token: false when it is longer than 255 bytes or has no closing quote or end.
  // A text that starts at the line end is empty.
  bool Text(std::string& out);
  // A word up to the next blank, tab or line end; false when there is none or it is
  // longer than max bytes.
  bool Word(std::string& out, std::size_t max = 255);
};

// A decimal number with an optional sign, all of the word; false otherwise or past int64.
bool TransParseInt(std::string_view word, int64_t& value);
// Digits only; false otherwise or past uint64.
bool TransParseUnsigned(std::string_view word, uint64_t& value);
