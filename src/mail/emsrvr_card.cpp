// The job card ahead of a data file, written so that the job file reads as one text in
// one encoding: the print agent and the job server look for a byte-order mark only at the
// start of a file, and read a file without one in the form's symbol set.
//
//   the data begin with           the job file is
//   EF BB BF (UTF-8 mark)         the mark, the card and LF in UTF-8, the rest
//   FF FE (UTF-16LE mark)         the mark, the card and LF in UTF-16LE, the rest
//   FE FF (UTF-16BE mark)         the mark, the card and LF in UTF-16BE, the rest
//   no mark, a charset named      the card, LF, "^symbolset UTF8", LF, the data in UTF-8
//                                 (the symbol set line only when they hold more than ASCII)
//   anything else                 the card, LF, the data
#include <memory>
#include <optional>
#include <string_view>

#include "mail/emsrvr.h"
#include "mail/emt_text.h"
#include "runtime/strutil.h"

namespace {

// The card and its line end in UTF-16 of the given byte order.
std::string Utf16Line(const std::string& card, bool bigEndian) {
  const qvString text = QvEmtText(card + "\n");
  std::string out;
  out.reserve(text.Length() * 2);
  for (uint32_t i = 0; i < text.Length(); ++i) {
    const auto unit = static_cast<uint16_t>(text[i]);
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
  return out;
}

bool AllAscii(std::string_view bytes) {
  for (const char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The data in UTF-8 from the named character set; none when the set is not known.
std::optional<std::string> InUtf8(const std::string& data, const std::string& charset) {
  if (StrEqualNoCase(charset, "utf-8") || StrEqualNoCase(charset, "utf8")) return data;
  const qvCharConverter* process = qvCharConverter::Default();
  const qvString platform = process->CodePageName(QvEmtText(charset));
  if (platform.IsEmpty()) return std::nullopt;
  const std::unique_ptr<qvCharConverter> converter(process->Clone(platform));
  if (data.empty()) return data;
  return QvEmtBytes(qvString(data.data(), static_cast<uint32_t>(data.size()), converter.get()));
}

}  // namespace

std::string QvEmSrvrJobText(const std::string& card, const std::string& data, const std::string& charset) {
  const std::string_view view(data);
  if (view.starts_with("\xEF\xBB\xBF")) return "\xEF\xBB\xBF" + card + "\n" + data.substr(3);
  if (view.starts_with("\xFF\xFE")) return "\xFF\xFE" + Utf16Line(card, false) + data.substr(2);
  if (view.starts_with("\xFE\xFF")) return "\xFE\xFF" + Utf16Line(card, true) + data.substr(2);
  if (!charset.empty() && !card.empty())
    if (const std::optional<std::string> utf8 = InUtf8(data, charset); utf8 && !AllAscii(*utf8))
      return card + "\n" + card[0] + "symbolset UTF8\n" + *utf8;
  return card + "\n" + data;
}
