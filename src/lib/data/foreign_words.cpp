/*
 * Splits the rest of a foreign object's command line into words, which can then be fetched by
 * index as text or numbers.
 */
#include "lib/data/foreign_words.h"

#include <string>

#include "lib/data/data_stream.h"

std::vector<qvString> qvForeignLine::Words(qvDataStreamFile& stream) {
  qvString rest;
  stream.Read(rest);
  std::vector<qvString> words;
  uint32_t at = 0;
  qvString word;
  while (rest.GetToken(qvString(qvString::WhiteSpace()), word, at)) words.push_back(word);
  return words;
}

qvString qvForeignLine::Word(const std::vector<qvString>& words, size_t i) {
  return i < words.size() ? words[i] : qvString(u"");
}

int32_t qvForeignLine::Number(const std::vector<qvString>& words, size_t i) {
  int32_t n = 0;
  if (i < words.size()) words[i].Number(&n);
  return n;
}

// A negative number keeps its minus sign, and the digits are passed with their exact length.
qvString qvForeignLine::Text(int64_t n) {
  const std::string digits = std::to_string(n);
  return qvString(digits.c_str(), static_cast<uint32_t>(digits.size()), nullptr);
}
