/*
 * Turns the bytes of a numbered code page into UTF-16 through iconv. Open finds a converter and
 * decodes the bytes from 0x80 to 0xFF into high_, from which Byte then answers; Pair converts its
 * two bytes on each call. Until Open succeeds, bytes from 0x80 up give U+FFFD. ForCharset supplies
 * the page number for a charset, and its 0 for an unknown one is refused by Open.
 */
#include "lib/richtext/code_page.h"

#include <string>

#include "port/iconv.h"

namespace {

// Macintosh pages, which iconv names by script rather than by number.
struct MacPage {
  int number;
  const char* name;
};
constexpr MacPage kMacPages[] = {
    {10000, "MACINTOSH"}, {10004, "MAC-ARABIC"}, {10005, "MAC-HEBREW"}, {10006, "MAC-GREEK"},
    {10007, "MAC-CYRILLIC"}, {10029, "MAC-CENTRALEUROPE"}, {10079, "MAC-ICELAND"}, {10081, "MAC-TURKISH"},
    {10082, "MAC-CROATIAN"}, {10010, "MAC-ROMANIA"}, {10017, "MAC-UKRAINE"}, {10021, "MAC-THAI"},
};

}  // namespace

qvTextCodePage::qvTextCodePage() = default;
qvTextCodePage::~qvTextCodePage() = default;

bool qvTextCodePage::Open(int n) {
  // Closed first, so a failed call leaves no earlier page in use.
  cd_.reset();
  number_ = 0;
  if (n <= 0 || n == 65001 || n == 1200 || n == 1201) return false;  // no byte pages
  // Room for the known name, one Macintosh name and the three built from the digits; a further
  // guess needs a larger array.
  std::string names[5];
  unsigned count = 0;
  if (const std::string_view known = port::IconvNameForCodePage(n); !known.empty()) names[count++] = std::string(known);
  for (const MacPage& m : kMacPages)
    if (m.number == n) names[count++] = m.name;
  const std::string digits = std::to_string(n);
  names[count++] = "CP" + digits;
  names[count++] = "WINDOWS-" + digits;
  names[count++] = "IBM" + digits;
  // Names are tried in order and the first one that opens is used.
  for (unsigned i = 0; i < count && !cd_; ++i)
    if (auto opened = port::Iconv::Open("UTF-16LE", names[i])) cd_ = std::make_unique<port::Iconv>(std::move(*opened));
  if (!cd_) return false;
  // Set before the loop, since DoubleByte and IsLeadByte read it.
  number_ = n;
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    // A lead byte is only half a character, so on its own it maps to U+FFFD.
    high_[b - 0x80] = DoubleByte() && IsLeadByte(b) ? u'\uFFFD' : Decode(&byte, 1);
  }
  return true;
}

bool qvTextCodePage::DoubleByte() const { return number_ == 932 || number_ == 936 || number_ == 949 || number_ == 950; }

bool qvTextCodePage::IsLeadByte(unsigned byte) const {
  return byte <= 0xFF && port::IsLeadByte(number_, static_cast<unsigned char>(byte));
}

char16_t qvTextCodePage::Byte(unsigned byte) const {
  if (byte < 0x80) return static_cast<char16_t>(byte);
  return cd_ && byte <= 0xFF ? high_[byte - 0x80] : u'\uFFFD';
}

char16_t qvTextCodePage::Pair(unsigned lead, unsigned trail) const {
  const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  return Decode(bytes, 2);
}

// One character of UTF-16LE, or U+FFFD when the bytes are none or more than one.
char16_t qvTextCodePage::Decode(const char* bytes, unsigned n) const {
  if (!cd_) return u'\uFFFD';
  const std::optional<std::string> out = cd_->Convert(std::string_view(bytes, n));
  // Two bytes are one UTF-16 unit; a surrogate pair takes four and is refused.
  if (!out || out->size() != 2) return u'\uFFFD';
  // The low byte comes first: 0xAC then 0x20 gives 0x20AC. The unsigned casts keep bytes from 0x80
  // up from being sign-extended into the other half.
  const auto c = static_cast<char16_t>(static_cast<unsigned char>((*out)[0]) | static_cast<unsigned char>((*out)[1]) << 8);
  return c ? c : u'\uFFFD';
}

int qvTextCodePage::ForCharset(int charset) {
  switch (charset) {
    case 0: return 1252;     // ANSI
    case 77: return 10000;   // Macintosh Roman
    case 128: return 932;    // Shift JIS
    case 129: return 949;    // Hangul
    case 130: return 1361;   // Johab
    case 134: return 936;    // GB 2312
    case 136: return 950;    // Big5
    case 161: return 1253;   // Greek
    case 162: return 1254;   // Turkish
    case 163: return 1258;   // Vietnamese
    case 177: return 1255;   // Hebrew
    case 178: return 1256;   // Arabic
    case 186: return 1257;   // Baltic
    case 204: return 1251;   // Cyrillic
    case 222: return 874;    // Thai
    case 238: return 1250;   // Eastern European
    case 254: return 437;    // PC 437
    case 255: return 850;    // OEM
    default: return 0;
  }
}
