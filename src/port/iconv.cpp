#include "port/iconv.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cerrno>
#include <cctype>
#include <initializer_list>

namespace port {

namespace {

struct CodePageName {
  int codePage;
  const char* name;                    // what iconv_open is given
  std::array<const char*, 5> aliases;  // other names of the same charset (nullptr ends)
};

// The one table of code page numbers and iconv names.
constexpr CodePageName kCodePages[] = {
    {37, "IBM037", {"CP037", "EBCDIC-CP-US"}},
    {437, "IBM437", {"CP437"}},
    {500, "IBM500", {"CP500"}},
    {850, "IBM850", {"CP850"}},
    {866, "IBM866", {"CP866"}},
    {874, "WINDOWS-874", {"CP874"}},
    {932, "CP932", {"WINDOWS-31J", "MS932", "SHIFT_JIS", "SHIFT-JIS", "SJIS"}},
    {936, "CP936", {"GBK", "WINDOWS-936", "MS936"}},
    {949, "CP949", {"UHC", "EUC-KR"}},
    {950, "CP950", {"BIG5", "BIG-5"}},
    {1051, "HP-ROMAN8", {"ROMAN8"}},
    {1100, "DEC-MCS", {"DEC"}},
    {1200, "UTF-16LE", {}},
    {1201, "UTF-16BE", {}},
    {1250, "CP1250", {"WINDOWS-1250"}},
    {1251, "CP1251", {"WINDOWS-1251"}},
    {1252, "CP1252", {"WINDOWS-1252"}},
    {1253, "CP1253", {"WINDOWS-1253"}},
    {1254, "CP1254", {"WINDOWS-1254"}},
    {1255, "CP1255", {"WINDOWS-1255"}},
    {1256, "CP1256", {"WINDOWS-1256"}},
    {1257, "CP1257", {"WINDOWS-1257"}},
    {1258, "CP1258", {"WINDOWS-1258"}},
    {20932, "EUC-JP", {"EUCJP", "UJIS"}},
    {28592, "ISO-8859-2", {"ISO8859-2", "LATIN2"}},
    {28595, "ISO-8859-5", {"ISO8859-5", "CYRILLIC"}},
    {28597, "ISO-8859-7", {"ISO8859-7", "GREEK"}},
    {28593, "ISO-8859-3", {"ISO8859-3", "LATIN3"}},
    {28594, "ISO-8859-4", {"ISO8859-4", "LATIN4"}},
    {28603, "ISO-8859-13", {"ISO8859-13", "LATIN7"}},
    {28605, "ISO-8859-15", {"ISO8859-15", "LATIN-9"}},
    {50220, "ISO-2022-JP", {}},
    {50222, "ISO-2022-JP-2", {}},
    {50225, "ISO-2022-KR", {}},
    {65000, "UTF-7", {}},
    {65001, "UTF-8", {"UTF8"}},
    // Numbers of the class libraries' converters for charsets that have one above; found
    // by number only, the names find the entries above.
    {646, "ASCII", {}},
    {1968, "ASCII", {}},
    {16777200, "HP-ROMAN8", {}},
};

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool IsAnsiCodePage(int cp) {
  for (int ansi : {874, 932, 936, 949, 950, 28592, 28593, 28594, 28595, 28597, 28603, 28605})
    if (cp == ansi) return true;
  return cp >= 1250 && cp <= 1258;
}

// The locale the user's environment names, owned for one question.
class EnvironmentLocale {
 public:
  EnvironmentLocale() : loc_(newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {}
  ~EnvironmentLocale() {
    if (loc_) freelocale(loc_);
  }
  EnvironmentLocale(const EnvironmentLocale&) = delete;
  EnvironmentLocale& operator=(const EnvironmentLocale&) = delete;
  const char* Codeset() const { return loc_ ? nl_langinfo_l(CODESET, loc_) : nullptr; }

 private:
  locale_t loc_;
};

}  // namespace

std::string_view IconvNameForCodePage(int codePage) {
  for (const auto& e : kCodePages)
    if (e.codePage == codePage) return e.name;
  return {};
}

int CodePageForIconvName(std::string_view name) {
  for (const auto& e : kCodePages) {
    if (EqualNoCase(name, e.name)) return e.codePage;
    for (const char* alias : e.aliases)
      if (alias && EqualNoCase(name, alias)) return e.codePage;
  }
  return 0;
}

int SystemAnsiCodePage() {
  EnvironmentLocale loc;
  const char* codeset = loc.Codeset();
  if (!codeset) return 0;
  int cp = CodePageForIconvName(codeset);
  return IsAnsiCodePage(cp) ? cp : 0;
}

bool IsLeadByte(int codePage, unsigned char b) {
  switch (codePage) {
    case 932:  // Shift_JIS: 81-9F and E0-FC lead
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:  // GBK, UHC, Big5: 81-FE lead
    case 949:
    case 950:
      return b >= 0x81 && b <= 0xFE;
    default:
      return false;
  }
}

std::optional<Iconv> Iconv::Open(std::string_view to, std::string_view from) {
  iconv_t cd = iconv_open(std::string(to).c_str(), std::string(from).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  return Iconv(cd);
}

Iconv::~Iconv() {
  if (cd_ != kNone) iconv_close(static_cast<iconv_t>(cd_));
}

std::optional<std::string> Iconv::Convert(std::string_view in) {
  iconv_t cd = static_cast<iconv_t>(cd_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Four output bytes per input byte hold every charset in the table; the loop grows the
  // buffer anyway when a conversion says it is short.
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  size_t used = 0;
  bool flushing = false;
  for (;;) {
    char* dst = out.data() + used;
    size_t dstLeft = out.size() - used;
    size_t rc = flushing ? iconv(cd, nullptr, nullptr, &dst, &dstLeft) : iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    used = out.size() - dstLeft;
    if (rc != static_cast<size_t>(-1)) {
      if (flushing) break;
      flushing = true;  // all input taken; let a stateful charset write what it holds
      continue;
    }
    if (errno != E2BIG) return std::nullopt;  // EILSEQ or EINVAL
    out.resize(out.size() * 2);
  }
  out.resize(used);
  return out;
}

void Iconv::ConvertReplacing(std::string_view in, SkipLength skip, std::string_view replacement,
                             const std::function<void(std::string_view)>& sink) {
  iconv_t cd = static_cast<iconv_t>(cd_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Output goes through one chunk: no buffer the size of the whole text is filled first.
  char chunk[1 << 16];
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  bool flushing = false;
  for (;;) {
    char* dst = chunk;
    size_t dstLeft = sizeof chunk;
    size_t rc = flushing ? iconv(cd, nullptr, nullptr, &dst, &dstLeft) : iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    const int err = errno;
    if (dst != chunk) sink(std::string_view(chunk, static_cast<size_t>(dst - chunk)));
    if (rc != static_cast<size_t>(-1)) {
      if (flushing) break;
      flushing = true;  // all input taken; let a stateful charset write what it holds
      continue;
    }
    if (err == E2BIG) continue;
    // EILSEQ or EINVAL: back to the initial shift state, then the replacement.
    dst = chunk;
    dstLeft = sizeof chunk;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    if (dst != chunk) sink(std::string_view(chunk, static_cast<size_t>(dst - chunk)));
    sink(replacement);
    size_t step = skip(std::string_view(src, srcLeft));
    if (step == 0) step = 1;
    if (step > srcLeft) step = srcLeft;
    src += step;
    srcLeft -= step;
  }
}

}  // namespace port
