// Code-page conversion through the C library's iconv, and the one table that says which
// iconv charset stands for which code page number.
//
// The numbers are those the symbol-set records carry: Windows code pages (1252, 932, ...),
// OEM code pages (437, 850, ...) and, for the sets that have no Windows number, IBM's
// coded character set ids (1051 HP Roman-8, 1100 DEC Multinational). 20932 is EUC-JP, the
// form through which the JIS X 0208 and JIS X 0212 code tables are reached. The class
// libraries' converters add their own numbers for the same charsets: 646 and 1968 (ASCII),
// 50220, 50222 and 50225 (ISO-2022-JP, -JP-2, -KR) and 16777200 (HP Roman-8).
//
// The runtime converts with its own tables; iconv serves the table generator
// (tools/gen-symset-tables), the tests that hold those tables against the C library, and
// the question which code page the user's locale uses.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace port {

// The iconv charset name of a code page; empty when the table has none.
std::string_view IconvNameForCodePage(int codePage);

// The code page whose iconv name (or one of its aliases) is name, compared without case;
// 0 when none.
int CodePageForIconvName(std::string_view name);

// The Windows ANSI code page of the user's locale (LC_ALL, LC_CTYPE, LANG): the code page
// of its character set when that set is one of the Windows code pages 874 or 1250 to 1258,
// 0 otherwise. UTF-8 and ISO 8859 locales have none.
int SystemAnsiCodePage();

// Whether byte b starts a two-byte character in a double-byte code page (932, 936, 949,
// 950); false for every other code page.
bool IsLeadByte(int codePage, unsigned char b);

// One open conversion. Move-only; the descriptor is closed with the object.
class Iconv {
 public:
  // Nothing when iconv knows either name not.
  static std::optional<Iconv> Open(std::string_view to, std::string_view from);
  Iconv(Iconv&& o) noexcept : cd_(o.cd_) { o.cd_ = kNone; }
  Iconv& operator=(Iconv&&) = delete;
  Iconv(const Iconv&) = delete;
  ~Iconv();

  // Converts the whole of in (the state is reset first and flushed at the end). Nothing
  // when a sequence of in is invalid, incomplete or has no counterpart in the target.
  std::optional<std::string> Convert(std::string_view in);
  // Converts the whole of in, never failing, handing the output to sink piece by piece:
  // where in holds a sequence that is invalid, incomplete or has no counterpart in the
  // target, skip(rest of in) bytes of it are passed over (at least one) and `replacement`
  // (bytes of the target charset) is written in their place, after the target's shift
  // state is brought back to its initial one.
  using SkipLength = size_t (*)(std::string_view rest);
  void ConvertReplacing(std::string_view in, SkipLength skip, std::string_view replacement,
                        const std::function<void(std::string_view)>& sink);

 private:
  static inline void* const kNone = reinterpret_cast<void*>(-1);
  explicit Iconv(void* cd) : cd_(cd) {}
  void* cd_;
};

}  // namespace port
