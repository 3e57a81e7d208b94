// What the writer does to values so that the file stays well-formed and reads back equal:
//
//   where        character                      written as
//   text, attr   " & ' < >                      &quot; &amp; &apos; &lt; &gt;
//   attribute    tab, line feed, CR             &#9; &#10; &#13;  (a reader would fold them)
//   text         CR                             &#13;             (a reader would drop it)
//   CDATA        "]]>"                          split: "]]" ends one section, ">" opens the next
//   CDATA        CR                             a section ends, &#13;, the next one opens
//   comment      "--", a final "-"              "- -", "- "
//   PI data      "?>"                           "? >"
//   anywhere     what XML 1.0 cannot hold       U+FFFD
//                (C0 controls but tab/LF/CR, U+FFFE, U+FFFF, an unpaired surrogate)
//
// Names are checked where they are made (IsXmlName), so they are never changed here.
#include "lib/dom/same_text.h"
#include "lib/dom/stream_write.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

int IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
int IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The value with every character XML cannot hold replaced.
qvString Clean(const qvString& s) {
  qvString out;
  const uint32_t n = s.Length();
  for (uint32_t i = 0; i < n; ++i) {
    const char16_t c = s[i];
    if (IsHigh(c) && i + 1 < n && IsLow(s[i + 1])) {
      out += c;
      out += s[++i];
    } else if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF || IsHigh(c) ||
               IsLow(c)) {
      out += kReplacement;
    } else {
      out += c;
    }
  }
  return out;
}

qvString Escape(const qvString& s, int attribute) {
  const qvString clean = Clean(s);
  qvString out;
  for (uint32_t i = 0; i < clean.Length(); ++i) {
    const char16_t c = clean[i];
    switch (c) {
      case u'"': out += qvString(u"&quot;"); break;
      case u'&': out += qvString(u"&amp;"); break;
      case u'\'': out += qvString(u"&apos;"); break;
      case u'<': out += qvString(u"&lt;"); break;
      case u'>': out += qvString(u"&gt;"); break;
      case u'\r': out += qvString(u"&#13;"); break;
      case u'\t': attribute ? (void)(out += qvString(u"&#9;")) : (void)(out += c); break;
      case u'\n': attribute ? (void)(out += qvString(u"&#10;")) : (void)(out += c); break;
      default: out += c;
    }
  }
  return out;
}

int NameStart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || IsHigh(c) || IsLow(c);
}

int NameChar(char16_t c) {
  return NameStart(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}

}  // namespace

int IsXmlName(const qvString& text) {
  const uint32_t n = text.Length();
  if (n == 0 || !NameStart(text[0])) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (!NameChar(c)) return 0;
    if (IsHigh(c) && (i + 1 >= n || !IsLow(text[i + 1]))) return 0;
    if (IsLow(c) && (i == 0 || !IsHigh(text[i - 1]))) return 0;
  }
  return 1;
}

qvString XmlTextValue(const qvString& s) { return Escape(s, 0); }
qvString XmlAttributeValue(const qvString& s) { return Escape(s, 1); }

qvString XmlCDataValue(const qvString& s) {
  const qvString clean = Clean(s);
  qvString out;
  for (uint32_t i = 0; i < clean.Length(); ++i) {
    if (clean[i] == u'\r') {
      out += qvString(u"]]>&#13;<![CDATA[");
      continue;
    }
    out += clean[i];
    if (clean[i] == u']' && i + 2 < clean.Length() && clean[i + 1] == u']' && clean[i + 2] == u'>') {
      out += u']';
      out += qvString(u"]]><![CDATA[");
      ++i;
    }
  }
  return out;
}

qvString XmlCommentValue(const qvString& s) {
  const qvString clean = Clean(s);
  qvString out;
  for (uint32_t i = 0; i < clean.Length(); ++i) {
    out += clean[i];
    if (clean[i] == u'-' && (i + 1 == clean.Length() || clean[i + 1] == u'-')) out += u' ';
  }
  return out;
}

qvString XmlPIData(const qvString& s) {
  const qvString clean = Clean(s);
  qvString out;
  for (uint32_t i = 0; i < clean.Length(); ++i) {
    out += clean[i];
    if (clean[i] == u'?' && i + 1 < clean.Length() && clean[i + 1] == u'>') out += u' ';
  }
  return out;
}
