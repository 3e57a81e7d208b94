// 8-bit text in a code page and UTF-16 or UTF-8, as the layer's 8-bit calls read it.
#pragma once

#include <string>
#include <string_view>

namespace port::gdi {

// UTF-8 text as the bytes of a code page; a character the page lacks is its default
// character ('?').
std::string EncodeText(std::string_view utf8, int codePage);

// 8-bit text of a code page as UTF-16; undefined bytes become U+FFFD. A symbol font's
// bytes map into the private-use page from U+F000 when the face has those characters.
std::u16string DecodeText(std::string_view bytes, int codePage);

// UTF-8 to UTF-16 and back, for face names (invalid sequences become U+FFFD).
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

}  // namespace port::gdi
