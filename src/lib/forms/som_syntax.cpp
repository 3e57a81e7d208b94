// Sections and brackets of SOM path expressions (grammar in som_syntax.h).
#include "lib/forms/som_syntax.h"

#include <wctype.h>

#include <limits>

#include "lib/core/qvexception.h"
#include "lib/core/wide_locale.h"
#include "lib/forms/som_proto_ids.h"

namespace {

// Cuts a path expression into sections and turns each into a name, a bracket kind and an index,
// refusing malformed text with a single message id. The walk calls kivoSomNextSection in a loop
// with a position it keeps, and hands each piece to kivoSomParseSection, which trims it, looks for
// "[" and passes what follows to kivoSomParseBrackets. The pieces point into the caller's
// characters, which must outlive them; nothing is remembered between calls.
[[noreturn]] void raiseSomSyntax() { QvExThrow(KivoMsg::kSomSyntax); }

int isSomDigit(char16_t c) { return iswdigit_l(static_cast<wint_t>(c), qvWideLocale()) != 0; }

// Skips blanks from `at`.
uint32_t somSkipBlanks(const KivoSomText& t, uint32_t at) {
  while (at < t.length && kivoSomIsBlank(t.text[at])) ++at;
  return at;
}

}  // namespace

int kivoSomIsBlank(char16_t c) { return iswspace_l(static_cast<wint_t>(c), qvWideLocale()) != 0; }

KivoSomText kivoSomTrim(const KivoSomText& text) {
  uint32_t start = somSkipBlanks(text, 0);
  uint32_t end = text.length;
  while (end > start && kivoSomIsBlank(text.text[end - 1])) --end;
  return {text.text + start, end - start};
}

int kivoSomNextSection(const KivoSomText& expression, uint32_t& from, KivoSomText& section) {
  if (from > expression.length) return 0;
  uint32_t end = from;
  while (end < expression.length && expression.text[end] != u'.') ++end;
  section = {expression.text + from, end - from};
  // Steps past the end even when no "." follows, so the test at the top can tell a finished text
  // from an empty last section: "a." gives "a" with from at 2, then an empty section with from at
  // 3, then 0.
  from = end + 1;
  return 1;
}

void kivoSomParseBrackets(const KivoSomText& text, KivoSomBracket& kind, int32_t& value) {
  uint32_t at = somSkipBlanks(text, 0);
  if (at < text.length && text.text[at] == u'*') {
    at = somSkipBlanks(text, at + 1);
    if (at + 1 != text.length || text.text[at] != u']') raiseSomSyntax();
    kind = KivoSomBracket::kAll;
    value = 0;
    return;
  }
  int negative = 0;
  kind = KivoSomBracket::kAbsolute;
  if (at < text.length && (text.text[at] == u'+' || text.text[at] == u'-')) {
    kind = KivoSomBracket::kRelative;
    negative = text.text[at] == u'-';
    at = somSkipBlanks(text, at + 1);
  }
  if (at >= text.length || !isSomDigit(text.text[at])) raiseSomSyntax();
  // An index beyond 32 bits cannot name a sibling: refused like any other bad index.
  int64_t number = 0;
  for (; at < text.length && isSomDigit(text.text[at]); ++at) {
    number = number * 10 + (text.text[at] - u'0');
    // Tested after each digit, so the 64-bit number cannot overflow however many digits follow.
    // The sign is applied later, so "-2147483648" is refused as well.
    if (number > std::numeric_limits<int32_t>::max()) raiseSomSyntax();
  }
  at = somSkipBlanks(text, at);
  if (at + 1 != text.length || text.text[at] != u']') raiseSomSyntax();
  value = static_cast<int32_t>(negative ? -number : number);
  // "[0]" ends up the same as "[+0]" or no bracket, which leaves absolute indexes starting at 1.
  if (kind == KivoSomBracket::kAbsolute && value == 0) kind = KivoSomBracket::kRelative;
}

KivoSomSection kivoSomParseSection(const KivoSomText& raw, int first) {
  const KivoSomText section = kivoSomTrim(raw);
  if (section.length == 0) raiseSomSyntax();
  KivoSomSection parsed;
  uint32_t open = 0;
  while (open < section.length && section.text[open] != u'[') {
    if (section.text[open] == u']' || section.text[open] == u'*') raiseSomSyntax();
    ++open;
  }
  if (open < section.length)
    kivoSomParseBrackets({section.text + open + 1, section.length - open - 1}, parsed.kind, parsed.value);
  const KivoSomText name = kivoSomTrim({section.text, open});
  if (name.length == 0) raiseSomSyntax();
  parsed.name = qvString(name.text, name.length);
  // "$x[0]" passes because the bracket parser has already made it relative 0; "$x[1]" and "$x[*]"
  // raise.
  if (parsed.isShortCut() && (!first || parsed.kind != KivoSomBracket::kRelative || parsed.value != 0))
    raiseSomSyntax();
  return parsed;
}
