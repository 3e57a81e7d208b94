// The names of encodings: the code-page table, canonical names and the many spellings met
// in data and settings.
#include <cstring>
#include <string>

#include "lib/core/charconv.h"

namespace {

struct CodePageNames {
  int codePage;
  const char* iso;       // ISOCodePage
  const char* platform;  // PlatformName
};

// 1252 is "windows-1252": "ISO-8859-1" declares C1 controls where cp1252 holds the euro
// sign and the curly quotes. ISO-8859-2, -5 and -7 have pages of their own (Windows
// numbers them 28592, 28595, 28597): windows-1250, -1251 and -1253 put many of their
// letters elsewhere (Cyrillic A is B0 in ISO-8859-5, C0 in windows-1251), so text named
// by the ISO name would load with wrong letters through the Windows page; ISO-8859-3, -4,
// -13 and -15 (the euro's Latin-9) have no Windows page that holds their letters at all. The pages iconv carries without a Windows number have a
// platform name that reads back, so that a converter made by name converts by them.
constexpr CodePageNames kNames[] = {
    {646, "ISO-646", "ACP_646"},
    {850, "IBM850", "OEMCP_850"},
    {932, "Shift_JIS", "ACP_932"},
    {936, "GB2312", "ACP_936"},
    {949, "KS_C_5601-1987", "ACP_949"},
    {950, "Big5", "ACP_950"},
    {1250, "windows-1250", "ACP_1250"},
    {1251, "windows-1251", "ACP_1251"},
    {1252, "windows-1252", "ACP_1252"},
    {1253, "windows-1253", "ACP_1253"},
    {1254, "windows-1254", "ACP_1254"},
    {1255, "ISO_8859-8:1988", "ACP_1255"},
    {1256, "windows-1256", "ACP_1256"},
    {1257, "windows-1257", "ACP_1257"},
    {1265, "ISO-Unicode-IBM-1265", ""},
    {1968, "ANSI_X3.4-1968", "ANSI_X3.4-1968"},
    {50220, "ISO-2022-JP", "ISO-2022-JP"},
    {50222, "ISO-2022-JP-2", "ISO-2022-JP-2"},
    {50225, "ISO-2022-KR", "ISO-2022-KR"},
    {65000, "UTF-7", "UTF-7"},
    {65001, "UTF-8", "UTF-8"},
    {65002, "UTF-16", "UTF-16"},
    {65003, "UTF-16BE", "UTF-16BE"},
    {65004, "UTF-16LE", "UTF-16LE"},
    {28592, "ISO-8859-2", "ACP_28592"},
    {28595, "ISO-8859-5", "ACP_28595"},
    {28597, "ISO-8859-7", "ACP_28597"},
    {28593, "ISO-8859-3", "ACP_28593"},
    {28594, "ISO-8859-4", "ACP_28594"},
    {28603, "ISO-8859-13", "ACP_28603"},
    {28605, "ISO-8859-15", "ACP_28605"},
    {16777200, nullptr, "ROMAN8"},  // HP Roman-8: its canonical name is the converter's own
};

// ASCII names widened without a converter: the default converter is built from them.
qvString Ascii(const char* s) {
  std::u16string wide;
  for (const char* p = s; *p; ++p) wide += static_cast<char16_t>(*p);
  return qvString(wide.c_str());
}

const CodePageNames* Find(int cp) {
  for (const auto& e : kNames)
    if (e.codePage == cp) return &e;
  return nullptr;
}

// Punctuation, white space and "_" removed, letters upper-cased, the first "ISO" removed.
std::string Canonize(const char16_t* name) {
  std::string out;
  for (const char16_t* p = name; p && *p; ++p) {
    char16_t c = *p;
    if (c >= u'a' && c <= u'z') out += static_cast<char>(c - 32);
    else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) out += static_cast<char>(c);
    else if (c >= 0x80) out += '?';  // kept as something that matches no rule
  }
  size_t iso = out.find("ISO");
  if (iso != std::string::npos) out.erase(iso, 3);
  return out;
}

std::string Canonize(const char* name) {
  std::u16string wide;
  for (const char* p = name; *p; ++p) wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return Canonize(wide.c_str());
}

// The decimal number at the front of s (0 when none), saturated.
long long LeadingNumber(const std::string& s, size_t from = 0) {
  long long n = 0;
  for (size_t i = from; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    n = n * 10 + (s[i] - '0');
    if (n > 1'000'000'000) return 0;
  }
  return n;
}

bool AllDigitsFrom(const std::string& s, size_t from) {
  if (from >= s.size()) return false;
  for (size_t i = from; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

bool IsAnsiOrOem(long long n) {
  return n > 0 && n < 100000 &&
         (qvCharConverter::IsAnsiCodePage(static_cast<int>(n)) || qvCharConverter::IsOEMCodePage(static_cast<int>(n)));
}

int ExtractCodePageNum(const char16_t* name) {
  const std::string c = Canonize(name);
  auto has = [&](const char* s) { return c.find(s) != std::string::npos; };
  if (c == "IBM850" || c == "PC850") return 850;
  if (c == "SHIFTJIS") return 932;
  if (c == "GB2312" || c == "GBK") return 936;
  if (c == "KSC5601") return 949;
  if (c == "BIGFIVE") return 950;
  if (c == "ANSI" || c == "LATIN1" || c == "USASCII") return 1252;
  if (c == "LATIN9") return 28605;
  if (c == "ANSIX341968") return 1968;
  if (has("2022JP2")) return 50222;
  if (has("2022JP")) return 50220;
  if (has("2022KR")) return 50225;
  if (has("UTF7")) return 65000;
  if (has("UTF8") || c == "FSSUTF") return 65001;
  if (has("UTF16BE")) return 65003;
  if (has("UTF16LE")) return 65004;
  if (has("UTF16")) return 65002;
  if (c == "ROMAN8") return 16777200;
  // "windows-1250" and "cp1250", as this library writes and as iconv names them.
  for (const char* prefix : {"WINDOWS", "CP"}) {
    size_t n = std::strlen(prefix);
    if (c.compare(0, n, prefix) == 0 && AllDigitsFrom(c, n) && IsAnsiOrOem(LeadingNumber(c, n)))
      return static_cast<int>(LeadingNumber(c, n));
  }
  int found = 0;
  for (const char* key : {"ACP", "OEMCP"}) {
    size_t at = c.find(key);
    if (at != std::string::npos) {
      long long n = LeadingNumber(c, at + std::strlen(key));
      if (n) found = static_cast<int>(n);
    }
  }
  if (found) return found;
  // The canonical names read back.
  for (const auto& e : kNames)
    if (e.iso && Canonize(e.iso) == c) return e.codePage;
  return 0;
}

}  // namespace

int qvCharConverter::IsAnsiCodePage(int cp) {
  switch (cp) {
    case 646: case 932: case 936: case 949: case 950: case 28592: case 28593: case 28594: case 28595: case 28597:
    case 28603: case 28605:
    case 50220: case 50222: case 50225: case 65000: case 65001:
      return 1;
    default:
      return cp >= 1250 && cp <= 1257;
  }
}

int qvCharConverter::IsOEMCodePage(int cp) { return cp == 850; }

int qvCharConverter::IsUTF16CodePage(int cp, eEndianType* order) {
  if (cp < 65002 || cp > 65004) return 0;
  if (order) *order = cp == 65003 ? qvBigEndian : cp == 65004 ? qvLittleEndian : qvUnmarked;
  return 1;
}

const char* qvCharConverter::IsUTFData(const char* data) {
  if (!data) return "";
  auto b = [&](int i) { return static_cast<unsigned char>(data[i]); };
  if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return "UTF-8";
  if (b(0) == 0xFF && b(1) == 0xFE) return "UTF-16LE";
  if (b(0) == 0xFE && b(1) == 0xFF) return "UTF-16BE";
  return "";
}

qvCharConverter::qvCharConverter(const qvCharConverter& o) : codePage_(o.codePage_) { CodePage(o.name_); }

qvCharConverter& qvCharConverter::operator=(const qvCharConverter& o) {
  if (this != &o) {
    codePage_ = o.codePage_;
    CodePage(o.name_);
  }
  return *this;
}

qvCharConverter::~qvCharConverter() { delete[] name_; }

void qvCharConverter::CodePage(const char16_t* name) {
  char16_t* copy = nullptr;
  if (name) {
    uint32_t n = qvString::StringLength(name);
    copy = new char16_t[n + 1];
    std::memcpy(copy, name, sizeof(char16_t) * (n + 1));
  }
  delete[] name_;
  name_ = copy;
  if (int cp = name_ ? ExtractCodePageNum(name_) : 0) codePage_ = cp;
}

const char16_t* qvCharConverter::CodePage() const { return name_ ? name_ : u""; }

qvString qvCharConverter::ISOCodePage() const {
  const CodePageNames* e = Find(codePage_);
  if (e && e->iso) return Ascii(e->iso);
  return qvString(CodePage());
}

qvString qvCharConverter::CodePageName(const char16_t* anyName) const {
  if (int cp = ExtractCodePageNum(anyName)) return PlatformName(cp);
  long long n = LeadingNumber(Canonize(anyName));
  switch (n) {
    case 0: return qvString(u"");
    case 2: n = 850; break;
    case 5: case 88591: n = 1252; break;
    case 10: n = 932; break;
    case 20: n = 949; break;
    case 30: case 37: n = 950; break;
    case 35: case 36: n = 936; break;
    case 88592: n = 28592; break;
    case 88593: n = 28593; break;
    case 88594: n = 28594; break;
    case 885913: n = 28603; break;
    case 885915: n = 28605; break;
    case 88595: n = 28595; break;
    case 88596: n = 1265; break;
    case 88597: n = 28597; break;
    case 88598: n = 1255; break;
    case 88599: n = 1254; break;
    default: break;
  }
  if (IsAnsiOrOem(n)) return PlatformName(static_cast<int>(n));
  return qvString(u"");
}

qvString qvMsCharConverter::PlatformName(int cp) const {
  const CodePageNames* e = Find(cp);
  return Ascii(e ? e->platform : "");
}
