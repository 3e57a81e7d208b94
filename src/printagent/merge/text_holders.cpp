// Replacing the text that a field or a value holder keeps.
#include <cstring>

#include "printagent/merge/engine_utils.h"

int ReplaceString(OptText& field, const char* text) {
  if (text == nullptr)
    field.reset();
  else
    field = std::string(text);
  return 0;
}

int CopyIntoValue(TextHolder& holder, const char* text, std::size_t& recordedLength) {
  if (text == nullptr) return 0;
  const std::size_t length = std::strlen(text);
  if (holder && length + 1 <= recordedLength) {
    holder->assign(text, length);
    return 0;
  }
  holder = std::string(text, length);
  recordedLength = length;
  return 0;
}
