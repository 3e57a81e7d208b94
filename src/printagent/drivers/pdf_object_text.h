// The text of a PDF object's lines made on the stack: the lines every page writes (its
// object's number, its dictionary, its content stream's dictionary and length) are a few
// words and numbers each, and a string built from them piece by piece cost an allocation
// and a copy for each piece. The room is the caller's, sized for the longest text its
// words and numbers can make; a piece that does not fit is left out rather than written
// past the end (which the sizes rule out).
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace pdf {

// The most characters a number takes: a '-' and the 19 digits of an int64_t.
inline constexpr std::size_t kNumberRoom = 20;

template <std::size_t Room>
class ObjectText {
 public:
  ObjectText& operator<<(std::string_view text) {
    if (text.size() <= Room - n_) {
      std::memcpy(text_ + n_, text.data(), text.size());
      n_ += text.size();
    }
    return *this;
  }
  // Decimal, as std::to_chars writes it (locale-free).
  ObjectText& operator<<(int64_t v) {
    const std::to_chars_result r = std::to_chars(text_ + n_, text_ + Room, v);
    if (r.ec == std::errc{}) n_ = static_cast<std::size_t>(r.ptr - text_);
    return *this;
  }
  ObjectText& operator<<(int32_t v) { return *this << static_cast<int64_t>(v); }
  // A character would be taken as its code's number: a one-character text is meant.
  ObjectText& operator<<(char) = delete;
  std::string_view view() const { return {text_, n_}; }

 private:
  char text_[Room];
  std::size_t n_ = 0;
};

}  // namespace pdf
