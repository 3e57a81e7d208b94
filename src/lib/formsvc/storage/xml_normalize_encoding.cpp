// The declared encoding: read from the XML declaration to set the stream's converter, and
// rewritten (with the document optionally converted to UTF-8).
#include <memory>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/formsvc/storage/storage_ids.h"
#include "lib/formsvc/storage/xml_normalize.h"

namespace {

const char16_t kXmlOpen[] = u"<?xml";
const char16_t kXmlClose[] = u"?>";
const char16_t kEncoding[] = u"encoding=";
constexpr uint32_t kFirstPiece = 2048;

// Where the declaration of text lies: "<?xml" and the "?>" after it.
bool FindDeclaration(const qvString& text, uint32_t& open, uint32_t& close) {
  return text.FindNoCase(kXmlOpen, open) && text.FindNoCase(kXmlClose, close, open + 5);
}

// The encoding attribute inside the declaration: from "encoding=" (at) through the closing
// quote (end, one past it), and the value between the quotes.
bool FindEncoding(const qvString& text, uint32_t open, uint32_t close, uint32_t& at, uint32_t& end, qvString& value) {
  if (!text.FindCase(kEncoding, at, open + 5) || at >= close) return false;
  uint32_t q = at + 9;
  while (q < text.Length() && text[q] != u'"' && text[q] != u'\'') ++q;
  if (q >= text.Length()) return false;
  uint32_t e = q + 1;
  while (e < text.Length() && text[e] != u'"' && text[e] != u'\'') ++e;
  if (e >= text.Length()) return false;
  value = text.Substring(q + 1, e - q - 1);
  end = e + 1;
  return true;
}

// The bytes of a piece that end on a whole character of the converter's encoding.
uint32_t WholeCharacters(const qvCharConverter* c, const unsigned char* b, uint32_t n) {
  const int cp = c ? c->CodePageNum() : 65001;
  if (qvCharConverter::IsUTF8CodePage(cp)) {
    uint32_t back = 0;
    while (back < n && back < 4 && (b[n - 1 - back] & 0xC0) == 0x80) ++back;
    if (back < n) {
      const unsigned char lead = b[n - 1 - back];
      const uint32_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (need > back + 1) return n - 1 - back;
    }
    return n;
  }
  if (qvCharConverter::IsUTF16CodePage(cp)) return n & ~1u;
  uint32_t at = 0;
  while (at < n) {
    const uint32_t step = c->IsMBLeadByte(static_cast<char>(b[at])) ? 2 : 1;
    if (at + step > n) break;
    at += step;
  }
  return at;
}

// Copies end their lines with LF alone, as the lines read after the first piece do.
qvString WithLineFeeds(const qvString& text) {
  qvString out;
  for (uint32_t i = 0; i < text.Length(); ++i) {
    const char16_t c = text[i];
    if (c != u'\r') {
      out += c;
    } else if (i + 1 >= text.Length() || text[i + 1] != u'\n') {
      out += u'\n';
    }
  }
  return out;
}

}  // namespace

void XMLNormalize::setStreamEncoding() {
  qvStreamFile* s = output();
  s->Position(qvFilePosition());
  qvString line;
  for (;;) {
    s->Read(line);
    uint32_t open = 0, close = 0, at = 0, end = 0;
    qvString name;
    if (FindDeclaration(line, open, close) && FindEncoding(line, open, close, at, end, name)) {
      const qvCharConverter* base = qvCharConverter::Default();
      if (name.IsEmpty() || base->CodePageName(name).IsEmpty()) QvExThrow(qvFormat(kivosvc::kUnknownEncoding) << name);
      std::unique_ptr<qvCharConverter> converter(base->Clone(name));
      s->Flush();
      s->CharConverter(converter.get());
      return;
    }
    if (s->AtEof()) return;
  }
}

int XMLNormalize::setStringEncoding(qvString& text, const qvString& encoding) {
  uint32_t open = 0, close = 0;
  if (!FindDeclaration(text, open, close)) return 0;
  const qvString attribute = qvString(kEncoding) + u"\"" + encoding + u"\"";
  uint32_t at = 0, end = 0;
  qvString current;
  if (FindEncoding(text, open, close, at, end, current)) {
    if (current.CompareNoCase(encoding) == 0) return 0;
    text.Replace(attribute, at, end - at);
    return 1;
  }
  const qvString before = close > 0 && text[close - 1] == u' ' ? qvString(u"") : qvString(u" ");
  text.Replace(before + attribute, close, 0);
  return 1;
}

void XMLNormalize::normalizeCodePage(int toUtf8) {
  qvStreamFile* s = output();
  const qvCharConverter* from = s->CharConverter() ? s->CharConverter() : qvCharConverter::Default();
  std::unique_ptr<qvCharConverter> utf8;
  if (toUtf8) utf8.reset(qvCharConverter::Default()->Clone(u"UTF-8"));
  const qvString target = toUtf8 ? qvString(u"UTF-8") : from->ISOCodePage();
  s->Position(qvFilePosition());
  std::vector<unsigned char> piece(kFirstPiece);
  const uint32_t got = s->Read(piece.data(), kFirstPiece);
  uint32_t whole = WholeCharacters(from, piece.data(), got);
  const bool wide = qvCharConverter::IsUTF16CodePage(from->CodePageNum());
  // A CR LF split by the piece's end would leave an empty line behind.
  if (!wide && whole > 0 && whole < got && piece[whole - 1] == '\r' && piece[whole] == '\n') ++whole;
  qvString first(reinterpret_cast<const char*>(piece.data()), whole, from);
  if (!wide) first = WithLineFeeds(first);
  if (!setStringEncoding(first, target)) {
    s->Position(qvFilePosition());
    return;
  }
  std::unique_ptr<qvMemoryStreamFile> copy = NewCopy(toUtf8 ? utf8.get() : from);
  copy->Write(first, 0);
  s->Position(qvFilePosition(static_cast<int32_t>(whole), qvFilePosition::kStart));
  qvString line;
  bool any = whole < got || !s->AtEof();
  while (any) {
    s->Read(line);
    if (s->AtEof() && line.IsEmpty()) break;
    copy->Write(line, 1);
    any = !s->AtEof();
  }
  Install(std::move(copy));
}
