/*
 * Writes messages to standard error, turns errno values into text and fills callers' C buffers.
 */
#include "install/message_box.h"

#include <cstdio>
#include <cstring>

namespace install {

void ShowMessage(std::string_view caption, std::string_view text) {
  std::string line;
  line.append(caption).append(": ").append(text).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::string SystemText(int error) { return std::strerror(error); }

bool CopyOut(std::string_view text, char* out, std::size_t size) {
  // Equality is refused too, since the zero needs a byte: a buffer of 8 holds at most 7
  // characters.
  if (!out || text.size() >= size) return false;
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return true;
}

}  // namespace install
