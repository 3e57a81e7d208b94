/*
 * Keeps track of the characters that the reader of the data treats specially, and picks prefixes
 * and separators that cannot be mistaken for the text. Rules start from defaults; ForHost lays the
 * host's characters over them and AfterJobCard returns a copy changed by the card's switches. Both
 * throw when clash reports a character. The two choosers work under such rules and return 0 when
 * no character is left.
 */
#include "lib/xmldata/dat_prefix.h"

#include <array>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/xmldata/xmldata_ids.h"

namespace {

bool IsPrintableAscii(char16_t c) { return c > u' ' && c < 0x7F; }

// Which characters begin a line of text (ASCII only: no other character can be a prefix).
std::array<bool, 128> LineStarts(const qvString& text) {
  std::array<bool, 128> starts{};
  const uint32_t n = text.Length();
  const char16_t* units = text;
  for (uint32_t i = 0; i < n; ++i) {
    // For "ab" CR LF "^c" this marks a, the line feed and ^; the mark on the line feed is
    // harmless, as prefixes are printable.
    if (i != 0 && units[i - 1] != u'\n' && units[i - 1] != u'\r') continue;
    if (units[i] < 128) starts[units[i]] = true;
  }
  return starts;
}

// The job card's words split at blanks; a word in double quotes keeps its blanks.
template <class Visit>
void EachCardWord(const qvString& card, Visit visit) {
  const uint32_t n = card.Length();
  uint32_t i = 0;
  while (i < n) {
    while (i < n && (card[i] == u' ' || card[i] == u'\t')) ++i;
    if (i >= n) break;
    qvString word;
    bool quoted = false;
    for (; i < n && (quoted || (card[i] != u' ' && card[i] != u'\t')); ++i) {
      // Quotes are dropped and may open inside a word: -z"a b" is visited as -za b. An unclosed
      // quote runs to the end of the card.
      if (card[i] == u'"')
        quoted = !quoted;
      else
        word += card[i];
    }
    visit(word);
  }
}

// Whether word (after its "-") begins with the switch name, in any letter case.
bool SwitchIs(const qvString& word, const char* name, qvString& value) {
  uint32_t k = 0;
  for (; name[k] != '\0'; ++k) {
    // The offset of 1 skips the "-". Just the word is folded, so name must be in upper case: -anf~
    // matches ANF and leaves ~ as value.
    if (k + 1 >= word.Length()) return false;
    if (qvCharConverter::ToUpper(word[k + 1]) != static_cast<char16_t>(name[k])) return false;
  }
  value = word.Substring(k + 1, UINT32_MAX);
  return true;
}

}  // namespace

int qvDatLineRules::substitutes(char16_t c) const { return c == u'@' || c == varPrefix; }

// Returns 0 when "^", the terminator and the field character all differ and none is substituted;
// otherwise a character to name in the error.
char16_t qvDatLineRules::clash() const {
  if (terminator == u'^' || terminator == fieldChar) return terminator;
  if (fieldChar == u'^') return fieldChar;
  // The switches back to "^", the terminator and the field character would lose their
  // argument to the substitution.
  if (substitutes(u'^') || substitutes(terminator) || substitutes(fieldChar)) return varPrefix;
  return 0;
}

// "^" is refused here because qvDatChoosePrefix tries it first, by itself.
int qvDatLineRules::prefixUsable(char16_t c) const {
  return IsPrintableAscii(c) && c != u'^' && c != u'\\' && !endsRecord(c) && !substitutes(c);
}

// Built on first use and kept until the program ends, so writers can hold its address as their
// default.
const qvDatLineRules& qvDatLineRules::Defaults() {
  static const qvDatLineRules defaults;
  return defaults;
}

qvDatLineRules qvDatLineRules::ForHost(char16_t prefix, char16_t terminator, char16_t fieldChar, char16_t varPrefix) {
  qvDatLineRules rules;
  if (terminator != 0) rules.terminator = terminator;
  if (fieldChar != 0) rules.fieldChar = fieldChar;
  if (varPrefix != 0) rules.varPrefix = varPrefix;
  // A zero argument keeps the default. The prefix is not stored: anything but 0 or "^" is refused,
  // before a clash is looked for.
  const char16_t unreadable = prefix != 0 && prefix != u'^' ? prefix : rules.clash();
  if (unreadable != 0) {
    qvString c;
    c += unreadable;
    throw qvExFull(qvFormatPos(qvXMLDataMsg::kHostReader) << c);
  }
  return rules;
}

// Later switches override earlier ones, and the clash test waits for the whole card. With
// terminator |, the card "-ANF| -ANL~" passes through a clash but ends with distinct characters.
qvDatLineRules qvDatLineRules::AfterJobCard(const qvString& card) const {
  qvDatLineRules rules = *this;
  bool unreadable = false;
  // A reader character given through an escape is taken as unknown.
  auto character = [&](const qvString& value, char16_t& to) {
    // "-ANF ~" lands here too: the blank splits it into two words, and the switch has no value.
    if (value.IsEmpty() || value[0] == u'\\') {
      unreadable = true;
      return;
    }
    to = value[0];
  };
  EachCardWord(card, [&](const qvString& word) {
    if (word.Length() < 2 || word[0] != u'-') return;
    qvString value;
    if (SwitchIs(word, "ANF", value)) {
      character(value, rules.fieldChar);
    } else if (SwitchIs(word, "ANL", value)) {
      character(value, rules.terminator);
    } else if (SwitchIs(word, "APCC", value)) {
      unreadable = true;
    } else if (SwitchIs(word, "APCV", value)) {
      // Empty: the agent's default prefix stays.
      if (!value.IsEmpty()) character(value, rules.varPrefix);
    } else if (word.Length() >= 2 && word[1] < 128 &&
               (word[1] == u'B' || word[1] == u'b' || word[1] == u'O' || word[1] == u'o' || word[1] == u'U' ||
                word[1] == u'u')) {
      unreadable = true;
    } else if (word[1] == u'D' || word[1] == u'd') {
      rules.commaMode = 1;
      if (word.Length() > 2) rules.quote = word[2];
    }
  });
  if (unreadable || rules.clash() != 0) throw qvExFull(qvFormatPos(qvXMLDataMsg::kJobCardReader) << card);
  return rules;
}

char16_t qvDatChoosePrefix(const qvString& text, const qvDatLineRules& rules) {
  // Only line starts matter, so a "^" inside a line still allows "^", as does empty text.
  const std::array<bool, 128> starts = LineStarts(text);
  if (!starts[u'^']) return u'^';
  for (const char16_t* c = kDatPrefixCandidates; *c; ++c)
    if (rules.prefixUsable(*c) && !starts[*c]) return *c;
  qvString tried(kDatPrefixCandidates);
  for (char16_t c = u'!'; c < 0x7F; ++c)
    if (!tried.CharInString(c) && rules.prefixUsable(c) && !starts[c]) return c;
  return 0;
}

char16_t qvDatChooseSeparator(const qvString& text, const qvString& avoid, const qvDatLineRules& rules,
                              const qvString& taken) {
  // Unlike a prefix, a separator must not occur at any position in the three strings.
  std::array<bool, 128> used{};
  for (const qvString* s : {&text, &avoid, &taken})
    for (uint32_t i = 0; i < s->Length(); ++i)
      if ((*s)[i] < 128) used[(*s)[i]] = true;
  auto usable = [&](char16_t c) {
    const bool punctuation = IsPrintableAscii(c) && !(c >= u'0' && c <= u'9') && !(c >= u'A' && c <= u'Z') &&
                             !(c >= u'a' && c <= u'z');
    // The punctuation test must come first: it keeps c below 127, within the bounds of used.
    return punctuation && c != u'^' && c != u'\\' && c != u'"' && !used[c] && !rules.endsRecord(c) &&
           !rules.substitutes(c);
  };
  for (const char16_t* c = kDatPrefixCandidates; *c; ++c)
    if (usable(*c)) return *c;
  for (char16_t c = u'!'; c < 0x7F; ++c)
    if (usable(c)) return c;
  return 0;
}
