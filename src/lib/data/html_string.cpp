// Markup escaping of values: entities, numeric character references and backslash
// escapes, both ways.
#include <cstdio>

#include "lib/data/html.h"

namespace {

struct Escape {
  char16_t c;
  const char16_t* form;
};
// In the order FromHTML applies them: the tab row runs before the backslash row.
constexpr Escape kEscapes[] = {{u'\t', u"\\t"}, {u'\n', u"\\n\n"}, {u'\r', u"\\r"}, {u'\\', u"\\\\"}};

const qvThreadSafeString& Amp() {
  static const qvThreadSafeString s(u"&");
  return s;
}
const qvThreadSafeString& Semi() {
  static const qvThreadSafeString s(u";");
  return s;
}

// The character of a numeric reference's digits ("#65", "#x41"): one unit, or the two
// units of a surrogate pair above U+FFFF; "?" when they are no number or name no
// character (0, a surrogate, above U+10FFFF).
qvString NumericReference(const qvString& name) {
  qvString digits = name.Substring(1, UINT32_MAX);
  int base = 10;
  if (digits.Char(0) == u'x' || digits.Char(0) == u'X') {
    digits.Swallow(0, 1);
    base = 16;
  }
  uint32_t value = 0;
  if (digits.IsEmpty() || !digits.Number(&value, base) || value == 0 || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF))
    return qvString(u"?");
  if (value <= 0xFFFF) {
    const char16_t one[2] = {static_cast<char16_t>(value), 0};
    return qvString(one);
  }
  const uint32_t v = value - 0x10000;
  const char16_t pair[3] = {static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF)), 0};
  return qvString(pair);
}

}  // namespace

qvString qvHTMLString::ToHTML(int noEscapes, int noCharRefs) const {
  qvString out(u"");
  out.ReAlloc(Length(), 0);
  for (uint32_t i = 0; i < Length(); ++i) {
    const char16_t c = Char(i);
    if (c >= 128 && !noCharRefs) {
      // A surrogate pair is one character: one reference.
      uint32_t code = c;
      const char16_t low = Char(i + 1);
      if (c >= 0xD800 && c <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF) code = 0x10000 + ((c - 0xD800u) << 10) + (low - 0xDC00u), ++i;
      char ref[16];
      std::snprintf(ref, sizeof ref, "&#%u;", static_cast<unsigned>(code));
      out += qvString(ref);
      continue;
    }
    switch (c) {
      case u'&': out += qvString(u"&amp;"); continue;
      case u'<': out += qvString(u"&lt;"); continue;
      case u'>': out += qvString(u"&gt;"); continue;
      case u'"': out += qvString(u"&quot;"); continue;
      default: break;
    }
    const Escape* escape = nullptr;
    if (!noEscapes && !noCharRefs)
      for (const Escape& e : kEscapes)
        if (e.c == c) escape = &e;
    if (escape) out += qvString(escape->form);
    else out += c;
  }
  return out;
}

qvString qvHTMLString::ToHTMLAppendNL() const { return ToHTML(0, 0) + qvString(u"\\n"); }

qvString qvHTMLString::FromHTML(int unescape) const {
  qvString s = *this;
  if (s.IsNull()) s = qvString(u"");
  if (unescape) {
    for (const Escape& e : kEscapes) {
      const qvString form(e.form);
      const char16_t one[2] = {e.c, 0};
      uint32_t at = 0, from = 0;
      while (s.FindCase(form, at, from)) {
        s.Replace(qvString(one), at, form.Length());
        from = at + 1;
      }
    }
  }
  uint32_t k = 0, from = 0;
  while (s.FindCase(Amp(), k, from)) {
    uint32_t end = 0;
    const int closed = s.FindCase(Semi(), end, k);
    if (!closed) end = s.Length();
    const qvString name = s.Substring(k + 1, end - k - 1);
    qvString c;
    if (name == qvString(u"amp")) c = qvString(u"&");
    else if (name == qvString(u"quot")) c = qvString(u"\"");
    else if (name == qvString(u"lt")) c = qvString(u"<");
    else if (name == qvString(u"gt")) c = qvString(u">");
    else if (name == qvString(u"apos")) c = qvString(u"'");
    else if (name.Char(0) == u'#') c = NumericReference(name);
    if (!c.IsEmpty()) s.Replace(c, k, end - k + (closed ? 1 : 0));
    from = k + 1;
  }
  return s;
}
