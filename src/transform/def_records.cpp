// The O, S and E records of a definition.
#include <cctype>
#include <cstring>

#include "runtime/log.h"
#include "runtime/strutil.h"
#include "transform/def_tokens.h"
#include "transform/definition.h"

namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// One switch letter of the O record: a single byte after blanks.
bool SwitchChar(TransTokenizer& t, char& out) {
  t.SkipBlanks();
  if (t.pos >= t.line.size() || t.line[t.pos] == '\n') return false;
  out = t.line[t.pos++];
  return true;
}

// The O record's fields as read, before any letter is checked, so that a failed layout can be
// dropped without touching the options.
struct OFields {
  char quote = '\0';
  char pageBreak = 0, carriage = 0, separators = 0, perPage = 0, switching = 0, kind = 0, delimiter = 0;
  uint64_t length = 0;
  bool lengthTooBig = false;
};

// The fields after the letter (and the quote character when withQuote); false when the
// layout does not fit.
bool ReadOFields(const std::string& line, bool withQuote, OFields& f) {
  TransTokenizer t{line, 1};
  if (withQuote && !SwitchChar(t, f.quote)) return false;
  if (!SwitchChar(t, f.pageBreak)) return false;
  std::string word;
  t.Word(word);
  // A word that is not a number shows that the layout does not fit, while digits alone mark the
  // length as too big, so the record later gets 181 instead of 123.
  if (!TransParseUnsigned(word, f.length)) {
    // Digits past the range of 64 bits are still a page length, one that is too long.
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) return false;
    f.lengthTooBig = true;
  }
  for (char* p : {&f.carriage, &f.separators, &f.perPage, &f.switching, &f.kind})
    if (!SwitchChar(t, *p)) return false;
  if (t.pos >= line.size()) return false;
  // The delimiter is the byte right after the last switch, with no blanks skipped, so it can be a
  // blank or the line end: "O N 0 N N N N O" and a newline gives the newline.
  f.delimiter = line[t.pos];
  return true;
}

// One permitted mix of O record settings, with the two page flags that follow from it. With
// anyLength set, any page length above 0 fits and the length field is not used.
struct Combination {
  TransInputKind kind;
  int pageBreak;  // -1: N or I
  bool anyLength;
  uint64_t length;
  int carriage;
  bool formFeedPages;
  bool pageRecords;
};

constexpr Combination kCombinations[] = {
    {TransInputKind::kReport, 0, false, 0, 0, true, false},
    {TransInputKind::kReport, 0, false, 0, 1, false, false},
    {TransInputKind::kReport, 0, false, 0, 2, false, false},
    {TransInputKind::kReport, 0, true, 0, 0, false, false},
    {TransInputKind::kReport, 1, false, 0, 0, true, false},
    {TransInputKind::kReport, 2, false, 0, 0, false, true},
    {TransInputKind::kDelimited, -1, false, 1, 0, false, false},
    {TransInputKind::kFieldNominated, -1, false, 1, 0, false, false},
};

// Puts the letter's position in the list into out, without regard to case: "i" in "NYI" gives 2.
// The zero byte is refused separately because strchr would find the list's own terminator. On an
// error out is left alone.
int Letter(char c, const char* letters, int error, int& out) {
  const char* p = std::strchr(letters, Upper(c));
  if (c == '\0' || p == nullptr) return error;
  out = static_cast<int>(p - letters);
  return 0;
}

// A line word of an S or E record: "*" (last only) to the end of the page, "+n" or 0
// relative to the section start.
bool LineWord(TransTokenizer& t, bool last, uint32_t& value, bool& relative, bool& star) {
  std::string w;
  if (!t.Word(w, 4)) return false;
  relative = false;
  star = false;
  if (last && w[0] == '*') {
    value = kTransLineEnd;
    star = true;
    return true;
  }
  // "+5" gives 5 and relative; a plain 0 is relative as well, since absolute lines count from 1.
  if (w[0] == '+') {
    relative = true;
    w.erase(0, 1);
  }
  uint64_t v = 0;
  if (!TransParseUnsigned(w, v)) return false;
  value = static_cast<uint32_t>(v);
  if (v == 0) relative = true;
  return true;
}

// "!=" and "<>" share kind 2, and -1 means no operator. Kind 7, the regular expression, is never
// returned here, as it is told from the text's form.
int CompareKind(const std::string& w) {
  static const char* const kOps[] = {"=", "==", "!=", "<>", "<", "<=", ">", ">="};
  static const int kKinds[] = {0, 1, 2, 2, 3, 4, 5, 6};
  for (std::size_t i = 0; i < std::size(kOps); ++i)
    if (w == kOps[i]) return kKinds[i];
  return -1;
}

bool Reserved(std::string_view name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (StrEqualNoCase(name, n)) return true;
  return false;
}

}  // namespace

// Values go into the options as they are checked, so an error leaves the earlier ones set; countO
// goes up only when the whole record is accepted.
int TransDefineO(TransContext& c, const std::string& line) {
  OFields f;
  if (!ReadOFields(line, false, f)) {
    // The first try may have filled some fields, so they are cleared before the second. A record
    // with a quote character fails the first try because its page break letter stands where the
    // length is expected.
    f = OFields{};
    if (!ReadOFields(line, true, f)) return 123;
  } else {
    f.quote = c.special.quote;
  }
  TransOptions& o = c.options;
  o.quote = f.quote;
  int kind = 0, v = 0;
  // Each letter has its own message number, and the first bad one ends the record. The position in
  // the list is the stored setting, so the order of the letters must match the numbers noted in
  // TransOptions.
  if (int e = Letter(f.pageBreak, "NYI", 111, o.pageBreak)) return e;
  if (int e = Letter(f.carriage, "NUP", 113, o.carriageControl)) return e;
  if (int e = Letter(f.separators, "NY", 138, v)) return e;
  o.lineSeparators = v == 1;
  if (int e = Letter(f.perPage, "NY", 114, v)) return e;
  o.sectionPerPage = v == 1;
  if (int e = Letter(f.switching, "NYM", 162, o.sectionSwitching)) return e;
  if (int e = Letter(f.kind, "OCF", 136, kind)) return e;
  o.inputKind = static_cast<TransInputKind>(kind);
  o.delimiter = f.delimiter;
  if (f.lengthTooBig || f.length > kTransLineEnd) return 181;
  o.pageLength = f.length;
  // Delimited and field nominated input must give a page length of 1, the only length their rows
  // in the table accept.
  if (o.inputKind != TransInputKind::kReport && o.pageLength != 1) return 137;
  // Delimited input always gets section switching Y, whatever letter the record held.
  if (o.inputKind == TransInputKind::kDelimited) o.sectionSwitching = 1;
  // The first row that fits supplies the page flags. A report with page break N, carriage control
  // N and length 60 fits the fourth row; the same with page break Y fits none and gives 135.
  for (const Combination& k : kCombinations) {
    const bool breakOk = k.pageBreak == -1 ? (o.pageBreak == 0 || o.pageBreak == 2) : o.pageBreak == k.pageBreak;
    const bool lengthOk = k.anyLength ? o.pageLength > 0 : o.pageLength == k.length;
    if (k.kind == o.inputKind && breakOk && lengthOk && k.carriage == o.carriageControl) {
      o.formFeedPages = k.formFeedPages;
      o.pageRecordsNeeded = k.pageRecords;
      ++c.countO;
      return 0;
    }
  }
  return 135;
}

// Builds the section apart and adds it only after the last check, so a refused record leaves no
// section behind. The O record has to be read first, as its input kind, quote and page length are
// used here.
int TransDefineS(TransContext& c, const std::string& line) {
  if (c.options.inputKind != TransInputKind::kReport) return 139;
  TransTokenizer t{line, 1, c.options.quote};
  std::string parent, name, text;
  if (!t.Text(parent) || parent.size() > kTransNameMax) return 194;
  if (!t.Text(name) || name.size() > kTransNameMax) return 195;
  if (Reserved(name, {"head", "tail", "global"})) return 128;
  // The parent must already be in the context, so a section has to be defined before the ones
  // under it.
  if (c.FindSection(parent) == nullptr) return 182;
  if (!t.Text(text)) return 119;
  auto s = std::make_unique<TransSection>();
  s->parent = parent;
  s->name = name;
  s->parentFolded = TransFold(parent);
  s->nameFolded = TransFold(name);
  const char rx = c.special.regEx;
  // A text between two of these characters is a pattern. The size test keeps a single "/" from
  // counting as both ends, and a zero regEx character turns patterns off.
  const bool isRegex = text.size() >= 2 && rx != '\0' && text.front() == rx && text.back() == rx;
  // The numbers that follow: two lines, then two columns for a text.
  std::vector<std::string> words;
  for (std::string w; t.Word(w, 1 << 20);) words.push_back(w);
  // The number of words depends on the form: a pattern takes only its two lines, a text also two
  // columns and perhaps an operator.
  if (isRegex ? words.size() != 2 : words.size() < 4 || words.size() > 5) return 121;
  // The words were used up by the count, so they are joined into a line of their own for LineWord
  // to read again.
  TransTokenizer nums{line, 0};
  std::string numberText;
  for (std::size_t i = 0; i < words.size(); ++i) numberText += words[i] + " ";
  numberText += "\n";
  nums.line = numberText;
  // Both calls write lastStar; the first sets it to false and the second then gives the value that
  // counts.
  if (!LineWord(nums, false, s->lines.first, s->lines.firstRelative, s->lines.lastStar) ||
      !LineWord(nums, true, s->lines.last, s->lines.lastRelative, s->lines.lastStar))
    return 112;
  const uint64_t pl = c.options.pageLength;
  // Without a page length the limit is kTransLineEnd.
  if (pl > 0 ? s->lines.first > pl : s->lines.first > kTransLineEnd) return 183;
  // "*" is exempt, because its stored value would be over any shorter page length.
  if (!s->lines.lastStar && (pl > 0 ? s->lines.last > pl : s->lines.last > kTransLineEnd)) return 184;
  // The order can be judged only between two absolute lines: "+5 3" passes, as where 5 falls
  // depends on the section's start.
  if (!s->lines.firstRelative && !s->lines.lastRelative && s->lines.last < s->lines.first) return 143;
  const uint32_t maxColumn = c.recordSize > 2 ? static_cast<uint32_t>(c.recordSize - 2) : 0;
  if (isRegex) {
    std::string error;
    // The pattern is compiled without its two enclosing characters, and the compiler's own error
    // text is logged before 227 is returned.
    if (s->regex.Compile(text.substr(1, text.size() - 2), error) != 0) {
      LogPrint(0, error);
      return 227;
    }
    s->kind = 7;
    s->firstColumn = 1;
    // A pattern has no columns of its own, so its window covers the whole record.
    s->lastColumn = static_cast<uint32_t>(c.recordSize);
  } else {
    uint64_t first = 0, last = 0;
    if (!TransParseUnsigned(words[2], first) || !TransParseUnsigned(words[3], last)) return 121;
    if (first < 1 || first > maxColumn) return 185;
    if (last < 1 || last > maxColumn) return 186;
    if (last < first) return 144;
    // The text must fit its columns: "INVOICE" has 7 bytes, so columns 1 to 7 will do and 1 to 6
    // give 224. The order check above keeps the subtraction from wrapping.
    if (text.size() > last - first + 1) return 224;
    s->firstColumn = static_cast<uint32_t>(first);
    s->lastColumn = static_cast<uint32_t>(last);
    // Without a fifth word the kind stays 0, which is "=".
    if (words.size() == 5) {
      s->kind = CompareKind(words[4]);
      if (s->kind < 0) return 223;
    }
  }
  s->text = text;
  c.sections.push_back(std::move(s));
  ++c.countS;
  return 0;
}

namespace {

// Places a field by the number of items defined before it. With ";" as delimiter, the first has no
// anchor and occurrence 0, the second has anchor ";" and occurrence 1, and each ends at the next
// ";". The order of the E records is thus the order of the fields, and countE must go up only for
// an accepted item.
int DelimitedItem(TransContext& c, std::string name) {
  auto item = std::make_unique<TransItem>();
  const int n = c.countE;
  const std::string delimiter(1, c.options.delimiter);
  item->name = std::move(name);
  item->section = c.defaultSection;
  item->anchor = n == 0 ? "" : delimiter;
  item->occurrence = n;
  item->lines = TransLineWindow{1, 1, false, false, false};
  item->firstColumn = 1;
  item->lastColumn = c.recordSize - 1;
  item->endText = delimiter;
  TransSection* s = c.FindSection(c.defaultSection);
  if (s == nullptr) return 126;
  if (TransFindItem(*s, item->name) != nullptr) return 155;
  TransInsertItem(*s, std::move(item));
  ++c.countE;
  return 0;
}

bool SignedWord(TransTokenizer& t, int64_t& v) {
  std::string w;
  return t.Word(w, 32) && TransParseInt(w, v);
}

}  // namespace

// Reads a report item: name, section, anchor text, seven numbers and end text. Delimited input
// needs only the name, and field nominated input takes no E records. The item joins its section
// only after every check has passed.
int TransDefineE(TransContext& c, const std::string& line) {
  const TransInputKind kind = c.options.inputKind;
  if (kind == TransInputKind::kFieldNominated) return 154;
  TransTokenizer t{line, 1, c.options.quote};
  std::string name;
  if (!t.Text(name) || name.empty() || name.size() > kTransNameMax) return 122;
  if (Reserved(name, {"at", "lb", "GetProfile", "Replace", "Strip"})) return 198;
  if (kind == TransInputKind::kDelimited) return DelimitedItem(c, name);

  auto item = std::make_unique<TransItem>();
  item->name = name;
  if (!t.Text(item->section) || item->section.empty() || item->section.size() > kTransNameMax) return 140;
  if (!t.Text(item->anchor)) return 120;
  // Seven numbers: occurrence, two lines, two column offsets, two line offsets.
  TransTokenizer probe = t;
  // The seven words are first counted on a copy, so a short record gives 110 before any single
  // number is judged, while t stays at the first of them.
  std::string w;
  for (int i = 0; i < 7; ++i)
    if (!probe.Word(w, 1 << 20)) return 110;
  int64_t occurrence = 0;
  if (!SignedWord(t, occurrence) || occurrence < 1 || occurrence > 256) return 189;
  item->occurrence = static_cast<int>(occurrence);
  TransLineWindow& lw = item->lines;
  // A first line is never read as "*", so this flag comes back false and is dropped.
  bool unusedStar = false;
  if (!LineWord(t, false, lw.first, lw.firstRelative, unusedStar)) return 174;
  if (!LineWord(t, true, lw.last, lw.lastRelative, lw.lastStar)) return 175;
  // For "*" an item stores this value in place of the kTransLineEnd that a section keeps; code
  // that handles both should test lastStar.
  if (lw.lastStar) lw.last = 2147483637u;
  const uint64_t pl = c.options.pageLength;
  if (pl > 0 ? lw.first > pl : lw.first > kTransLineEnd) return 174;
  if (!lw.lastStar && (pl > 0 ? lw.last > pl : lw.last > kTransLineEnd)) return 175;
  if (!lw.firstRelative && !lw.lastRelative && lw.last < lw.first) return 176;
  int64_t firstCol = 0, lastCol = 0, firstOff = 0, lastOff = 0;
  // Column offsets may be negative, and their size must stay below this limit: a record size of
  // 4096 allows -4094 to 4094.
  const int64_t colLimit = int64_t{c.recordSize} - 1;
  if (!SignedWord(t, firstCol) || (firstCol < 0 ? -firstCol : firstCol) >= colLimit) return 187;
  if (!SignedWord(t, lastCol) || (lastCol < 0 ? -lastCol : lastCol) >= colLimit) return 188;
  if (firstCol > lastCol) return 141;
  // The line offsets are held to the page length only when there is one and the last line is not
  // "*"; otherwise the limit is kTransLineEnd in either direction.
  const int64_t offLimit = (pl > 0 && !lw.lastStar) ? static_cast<int64_t>(pl) : int64_t{kTransLineEnd};
  if (!SignedWord(t, firstOff) || (firstOff < 0 ? -firstOff : firstOff) > offLimit) return 190;
  if (!SignedWord(t, lastOff) || (lastOff < 0 ? -lastOff : lastOff) > offLimit) return 191;
  if (firstOff > lastOff) return 142;
  item->firstColumn = static_cast<int32_t>(firstCol);
  item->lastColumn = static_cast<int32_t>(lastCol);
  item->firstLineOffset = firstOff;
  item->lastLineOffset = lastOff;
  if (!t.Text(item->endText)) return 127;
  TransSection* s = c.FindSection(item->section);
  if (s == nullptr) return 126;
  // Names must be unique within a section, without regard to case; the same name in another
  // section is accepted. TransInsertItem does not test this itself.
  if (TransFindItem(*s, item->name) != nullptr) return 155;
  TransInsertItem(*s, std::move(item));
  ++c.countE;
  return 0;
}
