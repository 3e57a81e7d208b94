// qvString: tokens, backslash escapes and XML escaping.
#include "lib/core/string_block.h"

namespace {

// The list ends at its 0 unit, so a 0 in the text is never white.
bool IsWhite(char16_t c) {
  for (const char16_t* w = qvString::WhiteSpace(); *w; ++w)
    if (*w == c) return true;
  return false;
}

}  // namespace

// pos carries the place from call to call. Runs of delimiters count as one: ",a,,b" cut at commas
// gives a, then b, then 0 with pos at the length.
int qvString::GetToken(const qvString& delimiters, qvString& token, uint32_t& pos) const {
  token.Empty();
  while (pos < length_ && delimiters.CharInString(Text()[pos])) ++pos;
  if (pos >= length_) {
    pos = length_;
    return 0;
  }
  const uint32_t start = pos;
  while (pos < length_ && !delimiters.CharInString(Text()[pos])) ++pos;
  token = Substring(start, pos - start);
  return 1;
}

// A token ends at white space outside double quotes; quotes are dropped, a backslash inside
// quotes escapes a quote (before anything else it stays).
int qvString::ParseToken(qvString& token) {
  // The token is cut off the front of this string, so repeated calls walk through it until one
  // returns 0.
  token.Empty();
  uint32_t lead = 0;
  while (lead < length_ && IsWhite(Text()[lead])) ++lead;
  Swallow(0, lead);
  // Only a text with nothing but white space returns 0; a pair of quotes with nothing between them
  // returns 1 and an empty token.
  if (IsEmpty()) return 0;
  bool quoted = false, escape = false;
  uint32_t i = 0;
  for (; i < length_; ++i) {
    const char16_t c = Text()[i];
    if (!quoted && IsWhite(c)) break;
    if (c == u'"') {
      if (escape) {
        token += c;
        escape = false;
      } else {
        quoted = !quoted;
      }
      continue;
    }
    if (c == u'\\' && quoted) {
      escape = true;
      continue;
    }
    if (escape) {
      token += u'\\';
      escape = false;
    }
    token += c;
  }
  // The white unit that ended the token stays in front and is skipped as lead by the next call.
  Swallow(0, i);
  return 1;
}

// After a backslash r, t and n become control characters and any other unit stands for itself, so
// \q gives q and a doubled backslash gives one.
qvString qvString::ResolveEscapeChars() const {
  qvString out;
  out.Empty();
  for (uint32_t i = 0; i < length_; ++i) {
    char16_t c = Text()[i];
    if (c == u'\\' && i + 1 < length_) {
      c = Text()[++i];
      if (c == u'r') c = u'\r';
      else if (c == u't') c = u'\t';
      else if (c == u'n') c = u'\n';
    } else if (c == u'\\') {
      continue;  // a backslash at the end escapes nothing
    }
    out += c;
  }
  return out;
}

qvString qvString::toXML() const {
  static const qvThreadSafeString quot(u"&quot;"), amp(u"&amp;"), apos(u"&apos;"), lt(u"&lt;"), gt(u"&gt;");
  qvString out;
  out.Empty();
  // One pass over the source, so the & of an inserted entity is not escaped again: a<b gives
  // a&lt;b. A second call on the result would escape it.
  for (uint32_t i = 0; i < length_; ++i) {
    const char16_t c = Text()[i];
    switch (c) {
      case u'"': out += quot; break;
      case u'&': out += amp; break;
      case u'\'': out += apos; break;
      case u'<': out += lt; break;
      case u'>': out += gt; break;
      default: out += c; break;
    }
  }
  return out;
}
