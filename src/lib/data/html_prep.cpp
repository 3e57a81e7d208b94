// The tokenizer: a walk over the document that finds what starts at the position (text,
// comment, start or end tag, processing instruction) and reads one token of that kind.
//
//   "<?"            processing instruction, ends at "?>"
//   "<!--"          comment, ends at "-->" (or at a later "--" ... ">")
//   "</" letter     end tag, ends at ">"
//   "<" letter      start tag, ends at ">" ("/>" marks it terminated)
//   anything else   text up to the next "<" ("</script" inside a script element), on
//                   through CDATA sections ("<![CDATA[" ... "]]>"), which are text
#include <algorithm>
#include <cctype>
#include <vector>

#include "lib/core/charconv.h"
#include "lib/data/html.h"

namespace {

int IsLetter(char16_t c) { return qvCharConverter::Default()->IsAlpha(c); }
int IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

}  // namespace

qvHTMLPrep::qvHTMLPrep() : qvHTMLPrep(qvString(u"")) {}

qvHTMLPrep::qvHTMLPrep(const qvString& document) : qvHTMLString(document), work_(u"") {}

int qvHTMLPrep::Tokenize() {
  token_.Reset();
  position_ = 0;
  closeFrom_ = UINT32_MAX;
  work_.Empty();
  while (GetNextToken()) {
    AddToken();
    enclosing_ = token_.GetType() == 3 ? token_.GetTagName() : qvString(u"");
    work_.Empty();
    token_.Reset();
  }
  return 1;
}

int qvHTMLPrep::AddToken() {
  if (token_.IsEmpty()) return 0;
  // Steps of 256 at first, then doubling: a long document is not copied once per step.
  if (tokens_.Count() == tokens_.Capacity()) tokens_.Reserve(tokens_.Capacity() + std::max<uint32_t>(256, tokens_.Capacity()));
  tokens_.Append(token_);
  return 1;
}

int qvHTMLPrep::GetNextToken() {
  if (!FindContext()) return 0;
  switch (context_) {
    case 1: return GetCommentToken();
    case 3: return GetStartTagToken();
    case 4: return GetEndTagToken();
    case 5: return GetProcessingToken();
    default: return GetTextToken();
  }
}

int qvHTMLPrep::FindContext() {
  context_ = 2;
  const uint32_t n = Length();
  if (position_ < n && Char(position_) == u'<' && position_ + 1 < n) {
    const char16_t next = Char(position_ + 1);
    if (next == u'?') {
      context_ = 5, position_ += 2;
    } else if (next == u'!' && position_ + 3 < n && Char(position_ + 2) == u'-' && Char(position_ + 3) == u'-') {
      context_ = 1, position_ += 4;
    } else if (next == u'/' && position_ + 2 < n && IsLetter(Char(position_ + 2))) {
      context_ = 4, position_ += 2;
    } else if (IsLetter(next)) {
      context_ = 3, position_ += 1;
    }
  }
  token_.SetTerminated(0);
  // The next ">" is searched for again only once the position has passed the one found.
  if (closeFrom_ == UINT32_MAX || position_ < closeFrom_ || (position_ > closeAt_ && closeAt_ < n)) {
    uint32_t close = 0;
    closeAt_ = FindCase(qvString(u">"), close, position_) ? close : n;
    closeFrom_ = position_;
  }
  if (closeAt_ < n && closeAt_ > 0 && Char(closeAt_ - 1) == u'/') token_.SetTerminated(1);
  return position_ < n;
}

int qvHTMLPrep::CdataEnd(uint32_t at, uint32_t& close) const {
  static const qvThreadSafeString open(u"<![CDATA[");
  const uint32_t n = open.Length();
  return at + n <= Length() && Substring(at, n) == open && FindCase(qvString(u"]]>"), close, at + n);
}

int qvHTMLPrep::GetTextToken() {
  const int script = enclosing_ == qvString(u"script");
  const qvString marker(script ? u"</script" : u"<");
  // Text runs on through CDATA sections, whose characters are text as they stand: they go
  // into the token escaped, so that the text reads back (FromHTML) as they were. A section
  // without its "]]>" is ordinary text.
  qvHTMLString text(u"");
  uint32_t start = position_;  // where the part not taken yet begins
  for (int first = 1;; first = 0) {
    uint32_t close = 0;
    if (!script && CdataEnd(start, close)) {
      text += qvHTMLString(Substring(start + 9, close - start - 9)).ToHTML(1, 1);
      start = close + 3;
      continue;
    }
    // A "<" that begins the token and no tag is text, as any other character.
    const uint32_t from = first && start < Length() && Char(start) == u'<' ? start + 1 : start;
    uint32_t at = 0;
    if (!FindNoCase(marker, at, from)) {
      if (text.IsEmpty()) return 0;
      break;
    }
    text += Substring(start, at - start);
    start = at;
    if (script || !CdataEnd(at, close)) break;
  }
  token_.SetType(2);
  token_.SetText(text);
  position_ = start;
  return 1;
}

int qvHTMLPrep::Abandon() {
  token_.SetType(2);
  token_.SetText(*this);
  return 0;
}

int qvHTMLPrep::GetCommentToken() {
  uint32_t k = 0;
  if (FindCase(qvString(u"-->"), k, position_)) {
    token_.SetType(1);
    token_.SetText(qvString(u"<!--") + Substring(position_, k - position_) + qvString(u"-->"));
    position_ = k + 3;
    return 1;
  }
  uint32_t m = 0;
  if (FindCase(qvString(u"--"), k, position_) && FindCase(qvString(u">"), m, k + 2)) {
    // A comment closed by "--" and a later ">": its text runs to that ">".
    token_.SetType(1);
    token_.SetText(qvString(u"<!--") + Substring(position_, m + 1 - position_));
    position_ = m + 1;
    return 1;
  }
  return Abandon();
}

int qvHTMLPrep::GetStartTagToken() {
  token_.SetType(3);
  return ParseTagToken(0) ? 1 : Abandon();
}

int qvHTMLPrep::GetEndTagToken() {
  token_.SetType(4);
  return ParseTagToken(0) ? 1 : Abandon();
}

int qvHTMLPrep::GetProcessingToken() {
  token_.SetType(5);
  return ParseTagToken(1) ? 1 : Abandon();
}

int qvHTMLPrep::IsNameChar(char16_t c) const {
  if (c == u'=') return 0;
  if (qvCharConverter::Default()->IsAlnum(c)) return 1;
  if (c < 128 && std::ispunct(static_cast<unsigned char>(c))) return 1;
  return c == u'-' || c == u'_';
}

int qvHTMLPrep::ParseTagToken(int isPI) {
  const qvString marker(isPI ? u"?>" : u">");
  uint32_t end = 0;
  if (!FindCase(marker, end, position_)) return 0;
  const qvString body = Substring(position_, end - position_);
  position_ = end + marker.Length();
  const uint32_t n = body.Length();

  uint32_t nameEnd = 0;
  while (nameEnd < n && IsNameChar(body[nameEnd])) ++nameEnd;
  qvString name = body.Substring(0, nameEnd);
  if (token_.GetTerminated()) {
    name.Trim();
    if (name.LastChar() == u'/') name.Truncate(name.Length() - 1);
  }
  token_.SetTagName(name);
  if (isPI) token_.SetPI(nameEnd + 1 < n ? body.Substring(nameEnd + 1, UINT32_MAX) : qvString(u""));

  std::vector<qvMapItem<qvString, qvString>> attributes;
  for (uint32_t i = nameEnd + 1; i < n;) {
    if (!IsLetter(body[i])) {
      ++i;
      continue;
    }
    uint32_t j = i;
    while (j < n && IsNameChar(body[j])) ++j;
    const qvString attr = body.Substring(i, j - i);
    qvString value(u"");
    if (j < n && body[j] == u'=') {
      ++j;
      while (j < n && !IsQuote(body[j]) && !IsNameChar(body[j])) ++j;
      if (j < n && IsQuote(body[j])) {
        uint32_t close = 0;
        const char16_t q[2] = {body[j], 0};
        if (!body.FindCase(qvString(q), close, j + 1)) close = n;
        value = body.Substring(j + 1, close - j - 1);
        i = close + 1;
      } else {
        uint32_t e = j;
        while (e < n && IsNameChar(body[e])) ++e;
        value = body.Substring(j, e - j);
        i = e + 1;
      }
    } else {
      i = j + 1;
    }
    attributes.emplace_back(attr, value);
  }
  token_.SetAttributes(attributes);
  return 1;
}
