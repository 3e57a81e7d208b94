/*
 * Cuts a stdio stream into lines through a block buffer. ReadLine takes bytes from pos_ onward and
 * calls Fill when they hold no line end. Once ended is set, later calls return 3 without reading.
 */
#include "transform/text_reader.h"

#include <cstring>

namespace {

constexpr std::size_t kBlock = 1 << 16;

}  // namespace

bool TransTextReader::Fill() {
  buffer_.erase(0, pos_);
  pos_ = 0;
  const std::size_t had = buffer_.size();
  buffer_.resize(had + kBlock);
  const std::size_t n = std::fread(buffer_.data() + had, 1, kBlock, file);
  buffer_.resize(had + n);
  if (n == 0 && std::ferror(file)) error_ = true;
  return n > 0;
}

int TransTextReader::ReadLine(std::string& line, std::size_t max) {
  line.clear();
  if (ended || file == nullptr) return 3;
  for (;;) {
    const char* start = buffer_.data() + pos_;
    const std::size_t available = buffer_.size() - pos_;
    const void* lf = std::memchr(start, '\n', available);
    // Limits the Ctrl-Z search to this line, so one further on waits for its own call.
    const std::size_t upto = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1 : available;
    // A Ctrl-Z ends the text where it stands.
    if (const void* eof = std::memchr(start, 0x1A, upto)) {
      line.append(start, static_cast<std::size_t>(static_cast<const char*>(eof) - start));
      ended = true;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > max) return 169;
      return line.empty() ? 3 : 0;
    }
    line.append(start, upto);
    pos_ += upto;
    if (lf != nullptr) {
      // The CR goes before the size is checked: "abc\r\n" counts as 4 bytes.
      if (line.size() >= 2 && line[line.size() - 2] == '\r') line.erase(line.size() - 2, 1);
      return line.size() > max ? 169 : 0;
    }
    // A CR at the end may still become part of a CR LF: it counts once the next byte is known.
    if (line.size() - (line.empty() || line.back() != '\r' ? 0 : 1) > max) return 169;
    if (!Fill()) {
      if (error_) return 108;
      ended = true;
      // A final CR without LF stays and counts: "abc\r" with max 3 gives 169.
      return line.empty() ? 3 : (line.size() > max ? 169 : 0);
    }
  }
}
