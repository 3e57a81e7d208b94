// Values of XML data packages in Base64 of their UTF-16LE units (see xml_value_code.h).
#include "lib/data/xml_value_code.h"

#include <memory>
#include <vector>

#include "lib/core/encodings.h"
#include "lib/core/qvexception.h"
#include "lib/data/data_ids.h"

const qvString& qvDataXmlCodeAttr() {
  static const qvThreadSafeString s(u"kivo:encoding");
  return s;
}

const qvString& qvDataXmlCodeName() {
  static const qvThreadSafeString s(u"base64-utf16le");
  return s;
}

namespace {

// Tab, line feed and carriage return pass; the other units below 0x20, and 0xFFFE and 0xFFFF, do
// not.
int Uncarried(char16_t c) { return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF; }

}  // namespace

int qvDataXmlNeedsCode(const qvString& value) {
  for (uint32_t i = 0; i < value.Length(); ++i)
    if (Uncarried(value[i])) return 1;
  return 0;
}

qvString qvDataXmlCarried(const qvString& text) {
  if (!qvDataXmlNeedsCode(text)) return text;
  std::vector<char16_t> kept;
  for (uint32_t i = 0; i < text.Length(); ++i)
    if (!Uncarried(text[i])) kept.push_back(text[i]);
  // When every unit was dropped the vector may hold no buffer, so the empty string comes from a
  // literal.
  return kept.empty() ? qvString(u"") : qvString(kept.data(), static_cast<uint32_t>(kept.size()));
}

// Each unit gives two bytes, low byte first whatever the machine's byte order: "x", ESC, "y"
// becomes 78 00 1B 00 79 00, the form qvDataXmlDecodeValue puts together again.
qvString qvDataXmlEncodeValue(const qvString& value) {
  std::vector<unsigned char> bytes;
  bytes.reserve(size_t{value.Length()} * 2);
  for (uint32_t i = 0; i < value.Length(); ++i) {
    bytes.push_back(static_cast<unsigned char>(value[i] & 0xff));
    bytes.push_back(static_cast<unsigned char>(value[i] >> 8));
  }
  return Base64Encode(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
}

qvString qvDataXmlDecodeValue(const qvString& text, const qvString& element) {
  uint32_t size = 0;
  std::unique_ptr<unsigned char[]> bytes;
  try {
    bytes.reset(Base64Decode(size, text));
  } catch (const qvExFull&) {
    // An odd size stands for failed decoding, so bad Base64 and a stray half unit end in the same
    // error.
    size = 1;  // refused below with the element's name
  }
  if (size % 2) QvExThrow(qvFormat(qvDataMsg::kXmlBadCode) << element);
  // The units between zeros go in as pieces: a string takes a 0 only as a whole unit.
  qvString value(u"");
  std::vector<char16_t> piece;
  // Runs before each zero and once after the loop, or the units behind the last zero would be
  // lost. The units a, 0, b go in as "a", the zero, "b".
  const auto flush = [&] {
    if (!piece.empty()) value += qvString(piece.data(), static_cast<uint32_t>(piece.size()));
    piece.clear();
  };
  for (uint32_t i = 0; i + 1 < size; i += 2) {
    // The shift binds before the or: bytes 1B 00 give 0x001B.
    const auto unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    if (unit) {
      piece.push_back(unit);
      continue;
    }
    flush();
    qvString zero;
    zero.Set(1, 0);
    value += zero;
  }
  flush();
  return value;
}
