#include "transform/text_reader.h"

int TransTextReader::ReadLine(std::string& line, std::size_t max) {
  line.clear();
  if (ended || file == nullptr) return 3;
  for (;;) {
    const int c = getc_unlocked(file);
    if (c == EOF) {
      if (std::ferror(file)) return 108;
      ended = true;
      return line.empty() ? 3 : 0;
    }
    if (c == 0x1A) {
      ended = true;
      return line.empty() ? 3 : 0;
    }
    if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    line.push_back(static_cast<char>(c));
    // A CR may still become part of a CR LF: it counts only once the next byte is known.
    const std::size_t length = line.size() - (c == '\r' ? 1 : 0);
    if (length > max) return 169;
    if (c == '\n') return 0;
  }
}
