/*
 * Turns RTF into text, paragraph and attribute calls of the markup engine. Translate() makes a
 * cleaned copy of the source in prepared_, reads the code page from it, then cuts out the font
 * table, whose names need that page, and lets the base engine walk the rest. Commands arrive in
 * OnCommand(), those without a tag of their own in OnWord(). Formatting gathers in TextAttr()
 * until FlushAttr(), which has to run before text is sent. leadByte_, skipGroup_, uc_, li_ and fi_
 * carry state from one command to the next.
 */
#include "lib/richtext/rtf_in.h"

#include <algorithm>
#include <string>
#include <utility>

#include "lib/core/qvexception.h"
#include "lib/richtext/classic_number.h"

using namespace qvMarkup;

namespace {

// rest is set only on a match. The prefix alone proves little: "fs24" starts with "f" and leaves
// "s24", which WordIs() then turns down.
bool StartsWith(const qvString& word, const char16_t* prefix, qvString& rest) {
  const qvString p(prefix);
  if (word.Length() < p.Length() || !word.Substring(0, p.Length()).Equals(p)) return false;
  rest = word.Substring(p.Length(), word.Length() - p.Length());
  return true;
}

// A word that is a name and an optional number, and nothing else.
bool WordIs(const qvString& word, const char16_t* name, qvString& number) {
  // number may come back empty, or as a lone minus sign, so callers that need a value parse it as
  // well.
  if (!StartsWith(word, name, number)) return false;
  for (uint32_t i = 0; i < number.Length(); ++i)
    if (!((number[i] >= u'0' && number[i] <= u'9') || (i == 0 && number[i] == u'-'))) return false;
  return true;
}

// The text as a standard string, the form in which facePages_ is keyed.
std::u16string Key(const qvString& s) {
  std::u16string k;
  for (uint32_t i = 0; i < s.Length(); ++i) k += s[i];
  return k;
}

// The header, footer and footnote destinations, and what each is reported as.
struct LeftOutWord {
  const char16_t* word;
  const char16_t* what;
};
// NoteLeftOut() reports these words and OnWord() skips their groups, so an entry added here takes
// effect in both.
constexpr LeftOutWord kLeftOut[] = {
    {u"header", u"header"}, {u"headerl", u"header"}, {u"headerr", u"header"}, {u"headerf", u"header"},
    {u"footer", u"footer"}, {u"footerl", u"footer"}, {u"footerr", u"footer"}, {u"footerf", u"footer"},
    {u"footnote", u"footnote"},
};

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A toggle's parameter: none, or a number other than 0.
bool IsOn(const qvString& argument) {
  int32_t n = 0;
  // A parameter that does not parse counts as on, too: \b and \b1 switch on, \b0 off.
  return argument.IsEmpty() || !qvTextNumber::ParseInt(argument, n) || n != 0;
}

// The digit's value, or -1 for any other character.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

// given_ holds the address of text, not a copy, and Translate() reads through it: text must
// outlive this reader and the copies made of it.
qvTextRtfIn::qvTextRtfIn(const qvString& text, const qvMarkupAttr* map)
    : qvTextMarkupEngineIn(text, map ? map : qvMarkupRtfAttr::Shared()), given_(&text) {}

qvTextRtfIn::qvTextRtfIn(const qvTextRtfIn& o) : qvTextMarkupEngineIn(o) { CopyFrom(o); }

qvTextRtfIn& qvTextRtfIn::operator=(const qvTextRtfIn& o) {
  if (this != &o) {
    qvTextMarkupEngineIn::operator=(o);
    CopyFrom(o);
  }
  return *this;
}

qvTextRtfIn::~qvTextRtfIn() = default;

void qvTextRtfIn::CopyFrom(const qvTextRtfIn& o) {
  given_ = o.given_;
  prepared_ = o.prepared_;
  fonts_.Clear();
  // The list holds pointers that are deleted one by one, so each entry is cloned and the two
  // readers share none.
  for (uint32_t i = 0; i < o.fonts_.Count(); ++i) fonts_.Append(new qvMapItem<int, qvString>(*o.fonts_[i]));
  defaultFont_ = o.defaultFont_, hasDefaultFont_ = o.hasDefaultFont_;
  skipGroup_ = o.skipGroup_, uc_ = o.uc_, codePage_ = o.codePage_, leadByte_ = o.leadByte_;
  // The open code pages are only a cache, which Page() fills again on demand.
  pages_.clear();
  facePages_ = o.facePages_;
  leftOut_ = o.leftOut_;
  unknownPages_ = o.unknownPages_;
  li_ = o.li_, fi_ = o.fi_;
  // Outside Translate() the engine's source is the given text, never prepared_.
  SetSourceText(*given_);
}

// Takes out a \par that only braces and blanks part from \cell or \nestcell. OnWord() writes a tab
// for the cell's end, and the mark would put a paragraph end before it. "a\par }\cell" becomes
// "a}\cell": the mark goes with the blank that ends it, the brace stays.
void qvTextRtfIn::DropParagraphMarksEndingCells(qvString& text) {
  const auto wordAt = [&](uint32_t at, uint32_t& end) {
    end = at + 1;
    while (end < text.Length() && IsLetter(text[end])) ++end;
    return text.Substring(at + 1, end - at - 1);
  };
  qvString out;
  uint32_t copied = 0;  // text before this index is in out or dropped
  for (uint32_t i = 0; i < text.Length(); ++i) {
    if (text[i] != u'\\') continue;
    if (const unsigned end = BinaryRunAt(text, i)) {
      i = end - 1;  // binary data is no markup
      continue;
    }
    uint32_t end = 0;
    // wordAt() reads all the letters, so \pard is another word here. A \par with a digit behind it
    // is left alone.
    if (!wordAt(i, end).Equals(u"par") || (end < text.Length() && IsDigit(text[end]))) {
      ++i;  // an escaped character, or another word
      continue;
    }
    // Groups and blanks may stand between the mark and the cell's end.
    uint32_t k = end < text.Length() && text[end] == u' ' ? end + 1 : end;
    while (k < text.Length() && (text[k] == u'{' || text[k] == u'}' || text[k] == u' ')) ++k;
    uint32_t cellEnd = 0;
    if (k >= text.Length() || text[k] != u'\\') continue;
    const qvString next = wordAt(k, cellEnd);
    // Another \par does not count as a cell's end, so of two marks in a row only the last is
    // dropped.
    if (!next.Equals(u"cell") && !next.Equals(u"nestcell")) continue;
    out += text.Substring(copied, i - copied);
    copied = end < text.Length() && text[end] == u' ' ? end + 1 : end;
  }
  // A removal moves copied past the mark, so 0 means nothing was found and text can stay as it is.
  if (copied == 0) return;
  out += text.Substring(copied, text.Length() - copied);
  text = out;
}

int qvTextRtfIn::CharsetPage(const qvString& text) {
  static constexpr struct {
    const char16_t* word;
    int page;
  } kCharsets[] = {{u"ansi", 1252}, {u"mac", 10000}, {u"pc", 437}, {u"pca", 850}};
  // The first of the words, as a control word (a backslash that is not escaped, the word,
  // then no letter), wherever it stands: RTF writes it in the header.
  uint32_t slashes = 0;
  for (uint32_t i = 0; i < text.Length(); ++i) {
    if (text[i] != u'\\') {
      slashes = 0;
      continue;
    }
    // In a run of backslashes the second, fourth and so on are escaped characters, so only an odd
    // one can begin a control word.
    if (++slashes % 2 == 0) continue;
    uint32_t end = i + 1;
    while (end < text.Length() && IsLetter(text[end])) ++end;
    // All letters are taken in before comparing, so \ansicpg is not mistaken for \ansi.
    const qvString word = text.Substring(i + 1, end - i - 1);
    for (const auto& c : kCharsets)
      if (word.Equals(c.word)) return c.page;
  }
  return 1252;
}

// Makes one unit of each byte, so positions and the counted lengths of binary runs still fit. A
// zero byte becomes kZeroByte, which Translate() drops outside binary runs. Throws when the count
// does not fit 32 bits.
qvString qvTextRtfIn::TextOfBytes(const char* bytes, size_t n) {
  if (!std::in_range<uint32_t>(n)) throw qvExMemory();
  std::u16string units(n, u'\0');
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    units[i] = b ? static_cast<char16_t>(b) : kZeroByte;
  }
  return qvString(units.data(), static_cast<uint32_t>(n));
}

void qvTextRtfIn::Translate() {
  // Line ends are not text in RTF; a backslash before one is a paragraph mark, and one
  // inside a control word ends it as a blank would. Zero bytes are dropped. The data of a
  // binary run (\binN) is copied as it stands: its bytes are not text.
  const qvString& src = *given_;
  prepared_.Empty();
  // True while the last characters belong to a control word, whose end a line end may have to
  // mark.
  bool inWord = false;
  uint32_t slashes = 0;  // backslashes that end prepared_
  for (uint32_t i = 0; i < src.Length(); ++i) {
    const char16_t c = src[i];
    if (c == u'\\' && slashes % 2 == 0) {
      if (const unsigned end = BinaryRunAt(src, i)) {
        prepared_ += src.Substring(i, end - i);
        i = end - 1, inWord = false, slashes = 0;
        continue;
      }
    }
    if (c == kZeroByte) continue;
    if (c == u'\r' || c == u'\n') {
      if (slashes % 2 == 1) {
        // The backslash is already in prepared_, so these letters complete it to \par.
        prepared_ += qvString(u"par ");  // an escaped backslash before the line end stays a backslash
        slashes = 0;
      } else if (inWord) {
        prepared_ += u' ';
      }
      inWord = false;
      continue;
    }
    const bool wordChar = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
    const bool escaped = slashes % 2 == 1 && !inWord;
    // A word begins only with a letter right behind an unescaped backslash; digits and the minus
    // sign can only continue one. So "\b", a line end and "x" become "\b x", while the digits of
    // \'e9 start no word and gain no blank.
    inWord = wordChar ? (inWord || (escaped && c != u'-' && !(c >= u'0' && c <= u'9'))) : false;
    slashes = c == u'\\' ? slashes + 1 : 0;
    prepared_ += c;
  }
  // Runs on the cleaned copy, where a backslash before a line end has already become a \par.
  DropParagraphMarksEndingCells(prepared_);
  // The code page the header names, for the font table's names too: \ansicpgN, else the
  // character set's (\mac Mac Roman, \pc IBM 437, \pca IBM 850, \ansi 1252).
  codePage_ = CharsetPage(prepared_);
  pages_.clear();
  unknownPages_.clear();
  uint32_t cpg = 0;
  if (prepared_.FindCase(qvString(u"\\ansicpg"), cpg)) {
    int32_t n = 0;
    uint32_t end = cpg + 8;
    while (end < prepared_.Length() && prepared_[end] >= u'0' && prepared_[end] <= u'9' && end < cpg + 14) ++end;
    if (qvTextNumber::ParseInt(prepared_.Substring(cpg + 8, end - cpg - 8), n)) codePage_ = n;
  }
  Page(codePage_);  // named when unknown
  NoteLeftOut();
  qvString table;
  fonts_.Clear();
  facePages_.clear();
  // The table is cut out of prepared_, so its font names do not turn up as text. codePage_ must be
  // set by now, since names without a charset of their own are decoded with it.
  if (ExtractFontTableData(prepared_, table)) BuildFontMap(table);
  // A second translation must not begin with what the last one left behind, such as a waiting lead
  // byte.
  hasDefaultFont_ = false, defaultFont_ = -1, uc_ = 1, skipGroup_ = false, leadByte_ = -1;
  li_ = fi_ = qvUnitSpan(qvUnitSpan::DefaultUnits(), 0);
  SetSourceText(prepared_);
  // The engine's source goes back to the given text on both ways out, as prepared_ serves only
  // during the walk.
  try {
    qvTextMarkupEngineIn::Translate();
  } catch (...) {
    SetSourceText(*given_);
    throw;
  }
  SetSourceText(*given_);
}

// Moves the group from text to table, without its closing brace. Returns 0 and changes neither
// when there is no table or its braces never close.
int qvTextRtfIn::ExtractFontTableData(qvString& text, qvString& table) {
  uint32_t at = 0;
  if (!text.FindCase(qvString(u"{\\fonttbl"), at)) return 0;
  int depth = 1;
  for (uint32_t i = at + 1; i < text.Length(); ++i) {
    const char16_t c = text[i];
    if (c == u'\\') {
      ++i;  // an escaped character counts for nothing
    } else if (c == u'{') {
      ++depth;
    } else if (c == u'}' && --depth == 0) {
      table = text.Substring(at, i - at);
      text.Swallow(at, i - at + 1);
      // A control word right before the table ("\ansi{\fonttbl ...}Hello") ends where the
      // table stood: a blank keeps it from taking the text after it in.
      uint32_t k = at;
      while (k > 0 && (IsLetter(text[k - 1]) || IsDigit(text[k - 1]) || text[k - 1] == u'-')) --k;
      // An odd number of backslashes before the letters makes them a control word. After an even
      // number they are plain text, where an added blank would show.
      uint32_t slashes = 0;
      while (k > slashes && text[k - 1 - slashes] == u'\\') ++slashes;
      if (k < at && IsLetter(text[k]) && slashes % 2 == 1) text.Replace(qvString(u" "), at, 0);
      return 1;
    }
  }
  return 0;
}

// Walks the table and files an entry at each semicolon: "{\f1\fcharset0 Arial;}" puts Arial under
// 1. Plain and escaped bytes collect in bytes and are decoded together, because a double-byte
// character may be written half one way and half the other. Braces drop an entry that is not
// finished.
void qvTextRtfIn::BuildFontMap(const qvString& table) {
  fonts_.Clear();
  facePages_.clear();
  int number = -1;
  int charset = -1;
  unsigned skip = 0;   // fallback characters of a \uN still to pass over
  std::string bytes;   // the name's bytes not yet decoded
  qvString name;
  const auto decode = [&] {
    // The font's own charset wins; without one, or with one that has no page, the document's code
    // page is used.
    const int page = charset >= 0 ? qvTextCodePage::ForCharset(charset) : 0;
    DecodeName(bytes, page ? Page(page) : Page(codePage_), name);
    bytes.clear();
  };
  const uint32_t start = 9;  // behind "{\fonttbl"
  for (uint32_t i = start; i < table.Length(); ++i) {
    const char16_t c = table[i];
    if (c == u'{') {
      const qvString next = table.Substring(i + 1, 5);
      if (next.Substring(0, 2).Equals(u"\\*") || next.Equals(u"\\falt")) {
        i = SkipBlock(i + 1, table);  // an entry's alternative name, panose number
      } else {
        number = charset = -1;
        name.Empty(), bytes.clear();
      }
    } else if (c == u'}') {
      number = charset = -1;
      name.Empty(), bytes.clear();
    } else if (c == u'\\') {
      uint32_t end = i + 1;
      if (end < table.Length() && table[end] == u'\'') {
        const int hi = end + 1 < table.Length() ? HexDigit(table[end + 1]) : -1;
        const int lo = end + 2 < table.Length() ? HexDigit(table[end + 2]) : -1;
        // An escaped byte counts as one fallback character.
        if (hi >= 0 && lo >= 0 && skip) --skip;
        else if (hi >= 0 && lo >= 0) bytes += static_cast<char>(hi * 16 + lo);
        i = end + 2 < table.Length() ? end + 2 : table.Length();
        continue;
      }
      while (end < table.Length() && !MarkupAttr()->EndsCommandWord(table[end])) ++end;
      if (end == i + 1 && end < table.Length()) {
        bytes += static_cast<char>(table[end]);  // an escaped character
        i = end;
        continue;
      }
      qvString word = table.Substring(i + 1, end - i - 1);
      qvString arg;
      int32_t n = 0;
      if (WordIs(word, u"f", arg) && qvTextNumber::ParseInt(arg, n) && n >= 0) number = n;
      else if (WordIs(word, u"fcharset", arg) && qvTextNumber::ParseInt(arg, n)) charset = n;
      else if (WordIs(word, u"uc", arg) && qvTextNumber::ParseInt(arg, n) && n >= 0 && n <= 16) uc_ = static_cast<unsigned>(n);
      else if (WordIs(word, u"u", arg) && qvTextNumber::ParseInt(arg, n) && n >= -32768 && n <= 65535) {
        // The waiting bytes are decoded first, so that the name keeps its order.
        decode();
        name += static_cast<char16_t>(n < 0 ? n + 65536 : n);
        skip = uc_;
      }
      // A blank that ends a word is part of it; any other character is looked at again in the next
      // round.
      i = end < table.Length() && table[end] == u' ' ? end : end - 1;
    } else if (c == u';') {
      decode();
      name.Trim();
      name.TrimStart();
      if (number >= 0 && !name.IsEmpty()) {
        // A later entry with the same number replaces the earlier one. Going from the back, a
        // removal does not shift the entries still to be checked.
        for (uint32_t k = fonts_.Count(); k-- > 0;)
          if (fonts_[k]->key == number) delete fonts_[k], fonts_.RemoveAt(k);
        fonts_.Insert(number, name);
        // Keyed by name and not by number, since PageInForce() has only the typeface of an
        // attribute to go by.
        if (const int page = charset >= 0 ? qvTextCodePage::ForCharset(charset) : 0) facePages_[Key(name)] = page;
      }
      name.Empty();
      skip = 0;
    } else if (skip) {
      --skip;
    } else if (c > 0xFF) {
      // A unit above 0xFF is no byte of a code page and goes into the name as it is.
      decode();
      name += c;
    } else {
      bytes += static_cast<char>(c);
    }
  }
  uc_ = 1;
}

void qvTextRtfIn::DecodeName(const std::string& bytes, const qvTextCodePage& page, qvString& name) const {
  for (size_t k = 0; k < bytes.size(); ++k) {
    const auto b = static_cast<unsigned char>(bytes[k]);
    // A lead byte at the very end has no partner and is decoded as a single byte.
    if (page.IsLeadByte(b) && k + 1 < bytes.size()) {
      name += page.Pair(b, static_cast<unsigned char>(bytes[++k]));
    } else {
      const char16_t ch = page.Byte(b);
      // Where a single-byte page has no character the byte's own value is used; a double-byte page
      // keeps the replacement character.
      name += ch == u'\uFFFD' && !page.DoubleByte() ? static_cast<char16_t>(b) : ch;
    }
  }
}

// Fills leftOut_ with the kinds of destination present, each once: \headerl and \headerr together
// give one "header". A word counts only directly behind an opening brace, or behind the \* that
// may follow it.
void qvTextRtfIn::NoteLeftOut() {
  leftOut_.clear();
  const qvString& text = prepared_;
  for (uint32_t i = 0; i + 1 < text.Length(); ++i) {
    if (text[i] == u'\\') {
      const unsigned end = BinaryRunAt(text, i);  // binary data is no markup
      // Steps over the character behind the backslash, so an escaped brace opens no group.
      i = end ? end - 1 : i + 1;
      continue;
    }
    if (text[i] != u'{') continue;
    uint32_t at = i + 1;
    if (at + 2 < text.Length() && text[at] == u'\\' && text[at + 1] == u'*') at += 2;
    if (at >= text.Length() || text[at] != u'\\') continue;
    uint32_t end = at + 1;
    while (end < text.Length() && IsLetter(text[end])) ++end;
    const qvString word = text.Substring(at + 1, end - at - 1);
    for (const LeftOutWord& w : kLeftOut) {
      if (!word.Equals(w.word)) continue;
      bool seen = false;
      for (const qvString& s : leftOut_) seen = seen || s.Equals(w.what);
      if (!seen) leftOut_.emplace_back(w.what);
    }
  }
}

// The soft hyphen and the non-breaking hyphen; other symbols are left to the engine.
char16_t qvTextRtfIn::ControlSymbol(char16_t ch) const {
  if (ch == u'-') return u'\u00AD';
  if (ch == u'_') return u'\u2011';
  return qvTextMarkupEngineIn::ControlSymbol(ch);
}

// Says whether ch ends the word gathered so far. Letters may be followed by a number with a minus
// sign, and once the number has begun only digits continue it: in \fs24x the x ends the word. With
// nothing gathered, a character other than a letter or an asterisk ends it at once, which makes it
// a control symbol.
int qvTextRtfIn::EndsWord(const qvString& word, char16_t ch) const {
  if (word.IsEmpty()) return !(IsLetter(ch) || ch == u'*');
  const char16_t last = word.LastChar();
  if (word[0] == u'*') return 1;
  if (IsLetter(last)) return !(IsLetter(ch) || IsDigit(ch) || ch == u'-');
  return !IsDigit(ch);  // in the parameter
}

const qvString& qvTextRtfIn::DefaultTypeface() {
  // Kept in a member because a reference is returned; empty while no default font has been named.
  defaultFace_ = hasDefaultFont_ ? fonts_.Lookup(defaultFont_)->value : qvString(u"");
  return defaultFace_;
}

int qvTextRtfIn::SkipThisCommand(MarkupTag tag) {
  const bool skip = tag == StyleSheet || tag == Info || tag == IgnorableDest || skipGroup_;
  // The request that OnWord() made is used up here, so one word skips one group and not those
  // after it.
  skipGroup_ = false;
  return skip;
}

// Finds the page in the cache or opens it. The reference holds only until a call for a page that
// is not yet open, since that call may clear the cache.
const qvTextCodePage& qvTextRtfIn::Page(int n) const {
  auto found = pages_.find(n);
  if (found != pages_.end()) return *found->second;
  // A document that names page after page keeps only the last few open; each unknown
  // page is named once, and a few dozen at most.
  constexpr size_t kOpenPages = 32, kNamedPages = 16;
  if (pages_.size() >= kOpenPages) pages_.clear();
  auto page = std::make_unique<qvTextCodePage>();
  if (!page->Open(n) && n != 1252) {
    if (unknownPages_.size() < kNamedPages &&
        std::find(unknownPages_.begin(), unknownPages_.end(), n) == unknownPages_.end())
      unknownPages_.push_back(n);
    // 1252 stands in, but is cached under n, so the failed page is not tried again while it stays
    // there.
    page->Open(1252);
  }
  return *pages_.emplace(n, std::move(page)).first->second;
}

// Picks the page by typeface: one still pending in TextAttr() goes before the one in force, since
// the next flush will apply it. A face without a page of its own uses the document's.
const qvTextCodePage& qvTextRtfIn::PageInForce() const {
  const qvTextAttr& pending = const_cast<qvTextRtfIn*>(this)->TextAttr();
  const qvString& face = pending.TypefaceEnable() ? pending.Typeface() : InForce().Typeface();
  if (!facePages_.empty()) {
    const auto found = facePages_.find(Key(face));
    if (found != facePages_.end()) return Page(found->second);
  }
  return Page(codePage_);
}

bool qvTextRtfIn::IsLeadByte(unsigned byte) const { return PageInForce().IsLeadByte(byte); }

char16_t qvTextRtfIn::FromCodePage(unsigned byte) const {
  const qvTextCodePage& page = PageInForce();
  const char16_t ch = page.Byte(byte);
  return ch == u'\uFFFD' && !page.DoubleByte() ? static_cast<char16_t>(byte) : ch;  // Latin-1 where the page gives nothing
}

char16_t qvTextRtfIn::FromCodePage(unsigned lead, unsigned trail) const { return PageInForce().Pair(lead, trail); }

int qvTextRtfIn::WantsTrailByte() const { return leadByte_ >= 0; }

void qvTextRtfIn::TrailByte(char16_t ch) {
  const unsigned lead = static_cast<unsigned>(leadByte_);
  // Cleared before any text is sent, so the pair is used once and the next byte starts a new
  // character.
  leadByte_ = -1;
  FlushAttr();
  qvString one;
  one = FromCodePage(lead, ch);
  Text(one);
}

// Sets the left margin to where the first line of a hanging paragraph begins, but not below 0:
// \li720 with \fi-360 gives a quarter inch. It is worked out from li_ and fi_ each time, so the
// two words may come in either order and a second flush does not subtract the indent again.
void qvTextRtfIn::FlushAttr() {
  qvTextAttr& p = TextAttr();
  if (p.MarginLEnable() || p.SpecialEnable()) {
    qvUnitSpan left = li_;
    if (fi_.Value() < 0) left += fi_;
    if (left.Value() < 0) left.Value(0);
    p.MarginL(left);
  }
  qvTextMarkupEngineIn::FlushAttr();
}

// Returns 1 when the word was dealt with, 0 when it is not known here.
int qvTextRtfIn::OnWord(const qvString& word) {
  qvString arg;
  int32_t n = 0;
  if (WordIs(word, u"u", arg) && qvTextNumber::ParseInt(arg, n) && n >= -32768 && n <= 65535) {
    FlushAttr();
    qvString ch;
    // The parameter is a signed 16-bit number, so values from 32768 up are written as negative
    // ones: -10179 stands for 55357. A character outside the basic plane comes as two such words,
    // one for each surrogate.
    ch = static_cast<char16_t>(n < 0 ? n + 65536 : n);
    Text(ch);
    SkipChars(uc_);
    return 1;
  }
  if (WordIs(word, u"uc", arg) && qvTextNumber::ParseInt(arg, n)) {
    // A count outside 0 to 16 leaves the one in force.
    if (n >= 0 && n <= 16) uc_ = static_cast<unsigned>(n);
    return 1;
  }
  if (WordIs(word, u"bin", arg)) return 1;  // its data is skipped by the walk
  if (WordIs(word, u"ansicpg", arg) && qvTextNumber::ParseInt(arg, n)) {
    codePage_ = n;
    // Opened at once so that an unknown page is noted even if no byte ever needs it.
    Page(n);
    return 1;
  }
  // A cell ends with a tab, a row (of a table, or of a table inside a cell) with a line end.
  if (word.Equals(u"cell") || word.Equals(u"nestcell")) {
    FlushAttr();
    Text(u"\t");
    return 1;
  }
  if (word.Equals(u"row") || word.Equals(u"nestrow")) {
    FlushAttr();
    FirstPara(0);
    Para();
    return 1;
  }
  static const char16_t* const kSkipped[] = {u"colortbl", u"pict", u"object", u"shp", u"nonshppict"};
  for (const char16_t* w : kSkipped) {
    // The group is not skipped here: SkipThisCommand() picks the request up.
    if (WordIs(word, w, arg)) return skipGroup_ = true, 1;
  }
  for (const LeftOutWord& w : kLeftOut)
    if (word.Equals(w.word)) return skipGroup_ = true, 1;
  return 0;
}

int qvTextRtfIn::OnCommand(MarkupTag tag, const qvString& argument) {
  if (tag != HexChar) leadByte_ = -1;  // a lead byte without its trail byte is no character
  qvTextAttr& p = TextAttr();
  const qvUnitSpan::UnitCode unit = qvUnitSpan::DefaultUnits();
  qvUnitSpan len;
  // RTF lengths are in twips, 20 to a point, so 720 is half an inch. hasLen keeps a command
  // without a usable number from changing anything.
  const bool hasLen = LoadNumber(argument, unit, 20, len);
  switch (tag) {
    case None:
      return OnWord(argument);
    case Ignored: case StyleSheet: case Info: case IgnorableDest:
      return 1;
    case ParaElement:
      FlushText();
      return 1;
    case Par:
      // The formatting gathered so far must reach the paragraph before its mark ends it.
      FlushAttr();
      FirstPara(0);
      Para();
      return 1;
    case Pard: {
      p.Typeface(DefaultTypeface());
      qvTextTabList tabs;
      tabs.Uniform(qvTextTab(qvUnitSpan(qvUnitSpan::UnitInch, 18000), qvTextTab::Left));
      SetTabs(tabs);
      const qvUnitSpan zero(unit, 0);
      // Cleared together with the attribute's values; otherwise the next FlushAttr() would bring
      // the old indent back.
      li_ = fi_ = zero;
      p.Special(zero), p.MarginL(zero), p.MarginR(zero), p.SpaceBefore(zero), p.SpaceAfter(zero);
      p.JustifyH(qvTextAttr::JustHLeft);
      return 1;
    }
    case Plain: {
      // Character formatting back to its defaults; the paragraph's stays.
      qvTextAttr para(p);
      para.IsolatePara(1);
      const qvString face = p.Typeface();
      p.Default(1);
      p.IsolatePara(0);
      p.Override(para);
      p.Typeface(face);
      p.Size(DefaultFontSize());
      return 1;
    }
    case HexChar: {
      if (argument.Length() < 2) return 1;  // cut off: nothing is read past it
      const int hi = HexDigit(argument[0]), lo = HexDigit(argument[1]);
      if (hi < 0 || lo < 0) return 1;
      // Two hex digits make the byte: e9 is 14 * 16 + 9 = 233.
      const unsigned byte = static_cast<unsigned>(hi * 16 + lo);
      if (leadByte_ >= 0) {
        TrailByte(static_cast<char16_t>(byte));  // a double-byte character's second byte
        return 1;
      }
      if (IsLeadByte(byte)) {
        leadByte_ = static_cast<int>(byte);  // its trail byte follows, escaped or as it is
        return 1;
      }
      FlushAttr();
      qvString ch;
      ch = FromCodePage(byte);
      Text(ch);
      return 1;
    }
    case EnDash: case EmDash: case EmSpace: case EnSpace: case Bullet: case LQuote: case RQuote:
    case LDblQuote: case RDblQuote: case Line: {
      // Indexed by the distance from EnDash, so the texts must stand in the order of the tags from
      // EnDash to Line.
      static const char16_t* const kTexts[] = {u"\u2013", u"\u2014", u" ", u"  ", u"\u2022", u"`", u"'", u"\"", u"\"", u"\n"};
      FlushAttr();
      Text(kTexts[tag - EnDash]);
      return 1;
    }
    case FirstIndent:
      // Kept in fi_ as well as in the attribute: FlushAttr() works from fi_, and the value set in
      // p tells it that there is something to work out.
      if (hasLen) fi_ = len, p.Special(len);
      return 1;
    case LeftIndent:
      // Without a number this is an indent in the text, which needs the pending formatting first;
      // with one it is the paragraph's margin.
      if (argument.IsEmpty()) {
        FlushAttr();
        Indent();
      } else if (hasLen) {
        li_ = len, p.MarginL(len);
      }
      return 1;
    case RightIndent:
      if (hasLen) p.MarginR(len);
      return 1;
    case SpaceBefore:
      if (hasLen) p.SpaceBefore(len);
      return 1;
    case SpaceAfter:
      if (hasLen) p.SpaceAfter(len);
      return 1;
    case Font: {
      int32_t n = 0;
      if (qvTextNumber::ParseInt(argument, n)) p.Typeface(fonts_.Lookup(n)->value);
      return 1;
    }
    case FontSize: {
      qvUnitSpan size;
      // Font sizes have their own divisor, which the markup map supplies, in place of the 20 used
      // for lengths.
      if (LoadNumber(argument, qvUnitSpan::UnitPoint, MarkupAttr()->SizeFactor(), size)) p.Size(size);
      FlushAttr();
      return 1;
    }
    case DefaultFont: {
      int32_t n = 0;
      if (qvTextNumber::ParseInt(argument, n)) defaultFont_ = n, hasDefaultFont_ = true;
      return 1;
    }
    // A toggle without a number or with one other than 0 is on.
    case BoldOn:
      p.Weight(IsOn(argument) ? 700 : 400);
      return 1;
    case ItalicOn:
      p.Italic(IsOn(argument) ? 1 : 0);
      return 1;
    case Underline:
      p.Underline(static_cast<qvTextAttr::UnderCode>(IsOn(argument) ? 2 : 1));
      return 1;
    case UnderlineOff:
      p.Underline(static_cast<qvTextAttr::UnderCode>(1));
      return 1;
    case UnderlineDouble:
      p.Underline(static_cast<qvTextAttr::UnderCode>(18));
      return 1;
    case UnderlineWord:
      p.Underline(static_cast<qvTextAttr::UnderCode>(3));
      return 1;
    case Justify: case JustifyAll: case AlignLeft: case AlignCenter: case AlignRight:
    case AlignTop: case AlignMiddle: case AlignBottom:
      qvMarkupApplyAlignment(tag, p);
      return 1;
    case Tab:
      FlushAttr();
      Text(u"\t");
      return 1;
    case TabInterval:
      // An interval of 0 or less is ignored.
      if (hasLen && len.Value() > 0) SetTabs(qvMarkupUniformTabs(p, len));
      return 1;
    case TabStop:
      if (hasLen) {
        qvTextTabList tabs = p.Tabs();
        // Once the list holds kMaxTabStops stops, further ones are dropped, which bounds what a
        // document can make it hold.
        if (tabs.Size() < kMaxTabStops) tabs.Set(qvTextTab(len, PendingTab()));
        SetTabs(tabs);
      }
      // A tab type applies to the next stop only; the one after it is a left tab again unless told
      // otherwise.
      PendingTab(qvTextTab::Left);
      return 1;
    case TabLeft: case TabCenter: case TabRight: case TabDecimal:
      // Relies on the tab tags and the tab types being declared in the same order.
      PendingTab(static_cast<qvTextTab::TypeCode>(tag - TabLeft));
      return 1;
    default:
      return 0;
  }
}
