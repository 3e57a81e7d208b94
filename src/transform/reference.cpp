// References to item values: their syntax, which value they stand for and how the value
// is laid out.
#include "runtime/log.h"
#include "transform/script.h"

namespace {

bool IsQuote(const TransContext& c, char ch) {
  return c.options.quote != '\0' ? ch == c.options.quote : (ch == '\'' || ch == '"');
}

// Digits past the cap are consumed but not added, so v stays at or below 999999999: it cannot
// overflow, yet is still over the callers' limits. Without a digit the result is false and v is 0.
bool ReadDigits(std::string_view t, std::size_t& pos, int64_t& v) {
  const std::size_t start = pos;
  v = 0;
  while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
    if (v < 100000000) v = v * 10 + (t[pos] - '0');
    ++pos;
  }
  return pos > start;
}

void SkipBlanks(std::string_view t, std::size_t& pos) {
  while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
}

// One field of the subscript part, up to the separator or the closing character.
int ReadField(const TransContext& c, std::string_view t, std::size_t& pos, int index, TransReference& ref) {
  const TransSpecialChars& sc = c.special;
  SkipBlanks(t, pos);
  // An empty field keeps its default, and pos stays on the separator or closing character for
  // TransParseReference to handle.
  if (pos < t.size() && (t[pos] == sc.subscriptSeparator || t[pos] == sc.subscriptPostfix)) return 0;
  int64_t v = 0;
  switch (index) {
    case 0: {
      if (pos < t.size() && (t[pos] == sc.justifyLeft || t[pos] == sc.justifyRight || t[pos] == sc.justifyNone))
        ref.justify = t[pos++];
      SkipBlanks(t, pos);
      // After the optional justification, the left character means trim and digits mean a width,
      // so one reference cannot have both. Doubling the left character thus gives left
      // justification with trim.
      if (pos < t.size() && t[pos] == sc.justifyLeft) {
        ref.trim = true;
        ++pos;
      } else if (ReadDigits(t, pos, v)) {
        if (v > 256) return 178;
        ref.width = static_cast<int>(v);
      } else if (ref.justify == '\0') {
        return 178;
      }
      return 0;
    }
    case 1:
      if (!ReadDigits(t, pos, v) || v > 100) return 179;
      ref.lineCount = static_cast<int>(v);
      return 0;
    case 2:
    case 3: {
      const int error = index == 2 ? 164 : 219;
      // Exactly one character must stand between two equal quotes. Since it is taken by position,
      // it may even be the subscript separator.
      if (pos + 2 >= t.size() || !IsQuote(c, t[pos]) || t[pos + 2] != t[pos]) return error;
      (index == 2 ? ref.separator : ref.mask) = t[pos + 1];
      pos += 3;
      return 0;
    }
    case 4:
      if (!ReadDigits(t, pos, v) || v > 12) return 236;
      ref.decimals = static_cast<int>(v);
      return 0;
    default:
      return 196;
  }
}

}  // namespace

int TransParseReference(const TransContext& c, std::string_view t, std::size_t& pos, bool prefixed, TransReference& ref) {
  const TransSpecialChars& sc = c.special;
  ref = TransReference{};
  ref.prefixed = prefixed;
  const std::size_t start = pos;
  while (pos < t.size()) {
    const char ch = t[pos];
    if (ch == '\n' || ch == '\r' || ch == ' ' || ch == '"' || ch == sc.substitutionPostfix || ch == sc.subscriptPrefix)
      break;
    ++pos;
  }
  ref.name.assign(t.substr(start, pos - start));
  if (ref.name.size() > kTransNameMax) return 158;
  // A configured character of zero means there is none; without the second test a zero byte in the
  // text would count as the prefix.
  if (pos < t.size() && t[pos] == sc.subscriptPrefix && sc.subscriptPrefix != '\0') {
    ++pos;
    SkipBlanks(t, pos);
    int64_t v = 0;
    // The subscript may be left out, which keeps it at 0 and leaves the choice of value to
    // TransLookupValue. Taking "[", "," and "]" as the configured characters, "total[2,,1]" gives
    // subscript 2, default layout and a line count of 1.
    if (ReadDigits(t, pos, v)) {
      if (v > 1000) return 177;
      ref.subscript = static_cast<int>(v);
    }
    for (int index = 0;; ++index) {
      SkipBlanks(t, pos);
      if (pos >= t.size() || t[pos] == '\n') return 159;
      if (t[pos] == sc.subscriptPostfix) {
        ++pos;
        break;
      }
      if (t[pos] != sc.subscriptSeparator) return 196;
      ++pos;
      if (int e = ReadField(c, t, pos, index, ref); e != 0) return e;
    }
  }
  if (pos < t.size() && t[pos] == sc.substitutionPostfix && sc.substitutionPostfix != '\0') ++pos;
  return 0;
}

// The run's own section wins. Otherwise the name must occur in exactly one other section: none
// logs 199, several log 218. The result points into the item, so it must not be kept across a
// change of its values.
const std::string* TransLookupValue(TransScriptRun& run, const TransReference& ref) {
  const TransItem* item = run.section != nullptr ? TransFindItem(*run.section, ref.name) : nullptr;
  if (item == nullptr) {
    int found = 0;
    for (const auto& s : run.c.sections) {
      if (s.get() == run.section) continue;
      if (const TransItem* i = TransFindItem(*s, ref.name)) {
        item = i;
        ++found;
      }
    }
    if (found != 1) {
      LogPrint(0, MsgGetText(found == 0 ? 199 : 218) + ": `" + ref.name + "'");
      return nullptr;
    }
  }
  const std::vector<std::string>& v = item->values;
  std::size_t index = 0;
  // Subscripts and passes count from 1. With three values, pass 2 picks index 1 and pass 4 gives
  // null without a message; a single value is repeated in every pass, and an explicit subscript
  // overrides the loop.
  if (ref.subscript > 0) index = static_cast<std::size_t>(ref.subscript - 1);
  else if (v.size() > 1) index = static_cast<std::size_t>(run.loop.active ? run.loop.pass - 1 : 0);
  return index < v.size() ? &v[index] : nullptr;
}

namespace {

void TrimLeading(std::string& s) { s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' ')); }
void TrimTrailing(std::string& s) {
  const std::size_t last = s.find_last_not_of(' ');
  s.resize(last == std::string::npos ? 0 : last + 1);
}

std::string LayOut(const TransContext& c, const TransReference& ref, std::string line) {
  const TransSpecialChars& sc = c.special;
  const bool left = ref.justify != '\0' && ref.justify == sc.justifyLeft;
  const bool right = ref.justify != '\0' && ref.justify == sc.justifyRight;
  if (ref.trim) {
    if (!right) TrimTrailing(line);
    if (!left) TrimLeading(line);
  }
  // Taken before the justification strips blanks, so without a given width the line keeps its
  // length: "  ab" justified left becomes "ab  ".
  const std::size_t width = ref.width > 0 ? static_cast<std::size_t>(ref.width) : line.size();
  if (left) TrimLeading(line);
  if (right) TrimTrailing(line);
  // Right justification keeps the end of a line that is too long: "12345" at width 3 gives "345",
  // otherwise "123".
  if (line.size() > width) line = right ? line.substr(line.size() - width) : line.substr(0, width);
  if (right) line.insert(0, width - line.size(), ' ');
  else line.append(width - line.size(), ' ');
  // Masking comes after padding and spares blanks, so "ab c" with mask "*" becomes "** *".
  if (ref.mask != '\0')
    for (char& ch : line)
      if (ch != ' ') ch = ref.mask;
  return line;
}

}  // namespace

int TransFormatValue(const TransContext& c, const TransReference& ref, const std::string& value, std::string& out) {
  out.clear();
  if (!c.options.lineSeparators && ref.separator != '\0') return 165;
  std::size_t start = 0;
  // A lineCount of 0 takes all lines; a larger count than the value has adds no blank lines. Lines
  // are laid out one by one, so "a" and "b" at width 3 with separator ";" give "a  ;b  ".
  for (int n = 0; ref.lineCount == 0 || n < ref.lineCount; ++n) {
    const std::size_t end = value.find('\n', start);
    if (n > 0) {
      if (!c.options.lineSeparators) out += '\n';
      else if (ref.separator != '\0') out += ref.separator;
    }
    out += LayOut(c, ref, value.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // Tested after the layout, so an empty value still yields one line, filled with blanks to the
    // width.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return 0;
}
