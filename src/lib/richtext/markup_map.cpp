// qvMarkupAttr: the two lookup maps, the shared parsing rules and the four kinds' tables.
#include "lib/richtext/markup_map.h"

#include <memory>

using namespace qvMarkup;

namespace {

// A word, its tag and whether it takes an argument.
struct Entry {
  MarkupTag tag;
  const char16_t* word;
  // Non-zero leaves the terminator off the written form, because the argument follows the word
  // directly.
  int argument;
};

// Each entry punctuated as the calling constructor's class punctuates commands.
template <class Map, size_t N>
void AddTable(Map& map, const Entry (&table)[N]) {
  for (const Entry& e : table)
    map.AddCommandAs(e.tag, e.word, e.argument, map.Map::CommandPrefix(), map.Map::CommandTerminator());
}

}  // namespace

// Compares with "less than" alone, as two keys are equal when neither is smaller. Going backwards
// keeps RemoveAt from shifting entries not yet visited. The item is deleted here before its slot
// is removed.
template <class K, class V>
void qvMarkupAttr::RemoveKey(qvLookupMap<K, V>& map, const K& key) {
  for (uint32_t i = map.Count(); i-- > 0;) {
    if (!(map[i]->key < key) && !(key < map[i]->key)) {
      delete map[i];
      map.RemoveAt(i);
    }
  }
}

// Each map gets items of its own, since RemoveKey deletes them and a shared item would be lost to
// the other map. Appending keeps the source's order.
template <class K, class V>
void qvMarkupAttr::CopyMap(qvLookupMap<K, V>& to, const qvLookupMap<K, V>& from) {
  to.Clear();
  for (uint32_t i = 0; i < from.Count(); ++i) to.Append(new qvMapItem<K, V>(*from[i]));
}

qvMarkupAttr::qvMarkupAttr(const qvMarkupAttr& o) { *this = o; }

qvMarkupAttr& qvMarkupAttr::operator=(const qvMarkupAttr& o) {
  // CopyMap clears its target first, so a self-assignment would lose every entry.
  if (this == &o) return *this;
  CopyMap(out_, o.out_);
  CopyMap(words_, o.words_);
  return *this;
}

void qvMarkupAttr::AddCommand(MarkupTag tag, const qvString& word, int takesArgument) {
  AddCommandAs(tag, word, takesArgument, CommandPrefix(), CommandTerminator());
}

// Registers both directions: words_ for reading, from the bare word to the tag, and out_ for
// writing, from the tag to the punctuated text. A later call with the same word or tag replaces
// the earlier entry in the map concerned.
void qvMarkupAttr::AddCommandAs(MarkupTag tag, const qvString& word, int takesArgument, const char16_t* prefix,
                                const char16_t* terminator) {
  AddWord(tag, word);
  AddTagStringAs(word, tag, takesArgument, prefix, terminator);
}

// Adds a word for reading only and leaves the tag's written form alone, so several words can lead
// to one tag.
void qvMarkupAttr::AddWord(MarkupTag tag, const qvString& word) {
  RemoveKey(words_, word);
  words_.Insert(word, tag);
}

void qvMarkupAttr::AddTagString(const qvString& word, MarkupTag tag, int takesArgument) {
  AddTagStringAs(word, tag, takesArgument, CommandPrefix(), CommandTerminator());
}

// The written form is the prefix and the word, with the terminator added only when no argument
// follows. In the RTF table "par" gets its terminator, while "fi" ends open for its number.
void qvMarkupAttr::AddTagStringAs(const qvString& word, MarkupTag tag, int takesArgument, const char16_t* prefix,
                                  const char16_t* terminator) {
  RemoveKey(out_, tag);
  qvString text(prefix);
  text += word;
  if (!takesArgument) text += qvString(terminator);
  out_.Insert(tag, text);
}

// The text is stored as it stands, with no prefix or terminator, for reading and writing alike.
void qvMarkupAttr::AddExact(MarkupTag tag, const qvString& text) {
  RemoveKey(words_, text);
  words_.Insert(text, tag);
  RemoveKey(out_, tag);
  out_.Insert(tag, text);
}

void qvMarkupAttr::AddExact(MarkupTag tag, char16_t ch) {
  qvString text;
  text = ch;
  AddExact(tag, text);
}

// Digits and the minus sign belong to the word, so that a command and its number, as in "li-360",
// arrive in one piece for ParseCommand to split.
int qvMarkupAttr::CommonEndsCommandWord(char16_t ch) {
  if (ch == u'"' || ch == u'\'' || ch == u'*' || ch == u'-') return 0;
  if ((ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z')) return 0;
  return 1;
}

// Looks at the first 8 characters only, in either case, so the four-character word must begin at
// index 4 or earlier.
int qvMarkupAttr::RtfTest(const qvString& text) {
  uint32_t pos = 0;
  return text.Substring(0, text.Length() < 8 ? text.Length() : 8).FindNoCase(qvString(u"\\rtf"), pos);
}

// Splits a word into command and argument by dropping digits and minus signs from its end.
// "li-360" gives LeftIndent and leaves "-360" in word; "b0" is looked up as "b", so it gives
// BoldOn and leaves "0". An unknown word gives None and stays as it was.
qvMarkupAttr::MarkupTag qvMarkupAttr::ParseCommand(qvString& word) const {
  qvString candidate(word);
  if (!candidate.IsEmpty() && candidate[0] == u'\'') {
    // The quote is the whole command and the rest is its argument: "'e9" leaves "e9". Dropping
    // digits from the end would look up "'e" instead.
    candidate = qvString(u"'");
  } else {
    while (!candidate.IsEmpty() && ((candidate.LastChar() >= u'0' && candidate.LastChar() <= u'9') ||
                                    candidate.LastChar() == u'-'))
      candidate.Truncate(candidate.Length() - 1);
  }
  const MarkupTag tag = StringToTag(candidate);
  if (tag != None) word.Swallow(0, candidate.Length());
  return tag;
}

qvMarkupRtfAttr::qvMarkupRtfAttr() {
  static const Entry kTable[] = {
      {StyleSheet, u"stylesheet", 0}, {Info, u"info", 0}, {Par, u"par", 0}, {Pard, u"pard", 0},
      {Plain, u"plain", 0}, {HexChar, u"'", 1}, {IgnorableDest, u"*", 0}, {EnDash, u"endash", 0},
      {EmDash, u"emdash", 0}, {EmSpace, u"emspace", 0}, {EnSpace, u"enspace", 0}, {Bullet, u"bullet", 0},
      {LQuote, u"lquote", 0}, {RQuote, u"rquote", 0}, {LDblQuote, u"ldblquote", 0}, {RDblQuote, u"rdblquote", 0},
      {Line, u"line", 0}, {FirstIndent, u"fi", 1}, {LeftIndent, u"li", 1}, {RightIndent, u"ri", 1},
      {SpaceBefore, u"sb", 1}, {SpaceAfter, u"sa", 1}, {Font, u"f", 1}, {FontSize, u"fs", 1},
      {DefaultFont, u"deff", 1}, {BoldOn, u"b", 0}, {BoldOff, u"b0", 0}, {ItalicOn, u"i", 0},
      {ItalicOff, u"i0", 0}, {Underline, u"ul", 0}, {UnderlineDouble, u"uldb", 0}, {UnderlineWord, u"ulw", 0},
      {Justify, u"qj", 0}, {AlignLeft, u"ql", 0}, {AlignCenter, u"qc", 0}, {AlignRight, u"qr", 0},
      {Tab, u"tab", 0}, {TabInterval, u"deftab", 1}, {TabStop, u"tx", 1}, {TabCenter, u"tqc", 0},
      {TabRight, u"tqr", 0}, {TabDecimal, u"tqdec", 0},
  };
  AddTable(*this, kTable);
  AddCommandAs(UnderlineOff, u"ulnone", 0, qvMarkupRtfAttr::CommandPrefix(), qvMarkupRtfAttr::CommandTerminator());
  AddWord(TabDecimal, u"tqd");  // the word some writers use for tqdec
  static const char16_t* const kIgnored[] = {
      u"strike", u"caps", u"deleted", u"dn", u"sub", u"nosupersub", u"expnd", u"expndtw", u"kerning", u"outl",
      u"shad", u"up", u"super", u"v", u"cf", u"cb", u"rtlch", u"ltrch", u"cs", u"cchs", u"lang",
      u"trowd", u"trleft", u"cl", u"ch"};
  // These words are known for reading but get no written form. Their numbers need no entries, as
  // ParseCommand drops them before the lookup: "cf2" is found as "cf".
  for (const char16_t* w : kIgnored) AddWord(Ignored, w);
}

// The map is built on the first call and the same read-only object is handed out from then on.
const qvMarkupRtfAttr* qvMarkupRtfAttr::Shared() {
  static const qvMarkupRtfAttr map;
  return &map;
}

qvMarkupQv5Attr::qvMarkupQv5Attr() {
  const auto add = [this](MarkupTag tag, const char16_t* word, int takesArgument) {
    AddCommandAs(tag, word, takesArgument, qvMarkupQv5Attr::CommandPrefix(), qvMarkupQv5Attr::CommandTerminator());
  };
  // Par and Line have the same text. Each keeps it as its written form, but words_ holds one tag
  // per text, so the later entry, Line, is the one found for it.
  AddExact(Par, u"\\n.\n");
  AddExact(Line, u"\\n.\n");
  AddExact(LineSpacing, u"");
  add(Outdent, u"ui", 1);
  add(Font, u"fn", 1);
  // Read as Font as well, while "fn" stays the written form; "tab" below does the same for Tab.
  AddWord(Font, u"f");
  add(BoldOn, u"b", 0);
  add(BoldOff, u"b0", 0);
  add(ItalicOn, u"i", 0);
  add(ItalicOff, u"i0", 0);
  AddExact(StrikeOn, u"");
  AddExact(StrikeOff, u"");
  add(Underline, u"ul", 0);
  add(UnderlineDouble, u"uldb", 0);
  add(UnderlineOff, u"ul0", 0);
  add(AlignLeft, u"group!ymqt_left", 0);
  add(AlignCenter, u"group!ymqt_center", 0);
  add(AlignRight, u"group!ymqt_right", 0);
  add(Tab, u"t", 0);
  AddWord(Tab, u"tab");
}

// Tries the whole word first, then its first two characters, for arguments that are not numbers:
// "fnArial" is unknown as a whole, but "fn" gives Font and leaves "Arial" in word. If both fail,
// word is unchanged.
qvMarkupAttr::MarkupTag qvMarkupQv5Attr::ParseCommand(qvString& word) const {
  const MarkupTag tag = qvMarkupAttr::ParseCommand(word);
  if (tag != None || word.Length() < 2) return tag;
  const MarkupTag two = StringToTag(word.Substring(0, 2));
  if (two != None) word.Swallow(0, 2);
  return two;
}

// Turns a text down at its first unknown command word. Empty text, RTF and text without a single
// prefix all count as markup.
int qvMarkupQv5Attr::IsMarkup(const qvString& text) const {
  if (RtfTest(text) || text.IsEmpty()) return 1;
  const char16_t prefix = CommandPrefix()[0];
  for (uint32_t i = 0; i < text.Length(); ++i) {
    if (text[i] != prefix) continue;
    // A doubled prefix stands for the character itself, so both are passed over.
    if (i + 1 < text.Length() && text[i + 1] == prefix) {
      ++i;
      continue;
    }
    uint32_t end = i + 1;
    while (end < text.Length() && !EndsCommandWord(text[end]) && text[end] != prefix) ++end;
    qvString word = text.Substring(i + 1, end - i - 1);
    // A prefix with no word behind it is accepted. ParseCommand changes its argument, which is why
    // word is a copy.
    if (!word.IsEmpty() && ParseCommand(word) == None) return 0;
    // The loop steps on to end itself, which may be the prefix of the next command.
    i = end - 1;
  }
  return 1;
}

// Both maps live as long as the program and are shared by all callers. qv5 is rewritten on every
// call, even when qv4 is returned, so a pointer from an earlier call sees the texts of the latest
// one.
const qvMarkupAttr* qvMarkupQv4Attr::GetDefault(int useQv4, const qvString& paragraph, const qvString& line,
                                                const qvString& spacing, const int& strike) {
  static qvMarkupQv4Attr qv4;
  static qvMarkupQv5Attr qv5;
  qv5.AddExact(Par, paragraph);
  qv5.AddExact(Line, line);
  qv5.AddExact(LineSpacing, spacing);
  // Both branches set the two strike tags, because qv5 still holds the written forms of the call
  // before.
  if (strike) {
    qv5.AddCommand(StrikeOn, u"strike", 0);
    qv5.AddCommand(StrikeOff, u"strike0", 0);
  } else {
    qv5.AddExact(StrikeOn, u"");
    qv5.AddExact(StrikeOff, u"");
  }
  return useQv4 ? static_cast<const qvMarkupAttr*>(&qv4) : &qv5;
}

qvMarkupXHTMLAttr::qvMarkupXHTMLAttr() {
  // Elements, style properties and their values share one table. A property's colon is part of its
  // word, and alignments are entered as whole declarations, which keeps "text-align:left" apart
  // from the bare "left" of a tab stop.
  static const Entry kTable[] = {
      {ParaElement, u"p", 0}, {LineBreakElement, u"br", 0}, {SpanElement, u"span", 0}, {StyleAttr, u"style", 0},
      {Body, u"body", 0}, {Html, u"html", 0}, {LineSpacing, u"line-height:", 0},
      {FirstIndent, u"text-indent:", 1}, {LeftIndent, u"margin-left:", 1}, {RightIndent, u"margin-right:", 1},
      {SpaceBefore, u"margin-top:", 1}, {SpaceAfter, u"margin-bottom:", 1}, {Margins, u"margin:", 1},
      {Font, u"font-family:", 1}, {FontSize, u"font-size:", 1}, {FontWeight, u"font-weight:", 1},
      {FontStyle, u"font-style:", 1}, {FontShorthand, u"font:", 1}, {ValueBold, u"bold", 0},
      {ValueItalic, u"italic", 0}, {ValueNormal, u"normal", 0}, {Colour, u"color:", 0}, {BoldOn, u"b", 0},
      {ItalicOn, u"i", 0}, {StrikeOn, u"line-through", 0}, {Underline, u"underline", 0},
      {UnderlineDouble, u"double", 0}, {UnderlineWord, u"word", 0}, {ValueContinuous, u"continuous", 0},
      {ValueSolid, u"solid", 0}, {ValueNone, u"none", 0}, {UnderlineElement, u"u", 0},
      {UnderlineProperty, u"text-underline:", 0}, {UnderlineStyle, u"text-underline-style:", 0},
      {UnderlineMode, u"text-underline-mode:", 0}, {TextDecoration, u"text-decoration:", 0},
      {BaselineShift, u"baseline-shift:", 0}, {ValueBaseline, u"baseline", 0},
      {Justify, u"text-align:justify", 0}, {JustifyAll, u"text-align:justify-all", 0},
      {AlignLeft, u"text-align:left", 0}, {AlignCenter, u"text-align:center", 0},
      {AlignRight, u"text-align:right", 0}, {AlignTop, u"vertical-align:top", 0},
      {AlignMiddle, u"vertical-align:middle", 0}, {AlignBottom, u"vertical-align:bottom", 0},
      {TabInterval, u"tab-interval:", 0}, {TabStop, u"tab-stops:", 1}, {TabLeft, u"left", 0},
      {TabCenter, u"center", 0}, {TabRight, u"right", 0}, {TabDecimal, u"decimal", 0}, {UnitCm, u"cm", 0},
      {UnitPt, u"pt", 0}, {UnitIn, u"in", 0}, {UnitMm, u"mm", 0},
  };
  AddTable(*this, kTable);
}

// Only the XHTML namespace declaration counts, in double or single quotes and anywhere in the
// text; tags without it are not enough.
int qvMarkupXHTMLAttr::IsMarkup(const qvString& text) const {
  uint32_t pos = 0;
  return text.FindNoCase(qvString(u"xmlns=\"http://www.w3.org/1999/xhtml\""), pos) ||
         text.FindNoCase(qvString(u"xmlns='http://www.w3.org/1999/xhtml'"), pos);
}

const qvMarkupXHTMLAttr* qvMarkupXHTMLAttr::Shared() {
  static const qvMarkupXHTMLAttr map;
  return &map;
}
