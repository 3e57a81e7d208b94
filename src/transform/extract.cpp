// Item extraction: the anchor of an item in a line, then its value by columns over one or
// more lines or as a delimited field; the code-page translation and the character pairs.
#include <strings.h>

#include "runtime/symset_convert.h"
#include "transform/engine.h"

namespace {

// A relative 0 stands for the section's start line itself.
int64_t Bound(uint32_t value, bool relative, int64_t start) { return relative ? int64_t{value} + start : int64_t{value}; }

// The position of the item's anchor in the line: -1 just before the first byte; false
// when there is none. 171 in error for a quote that is not closed.
int FindAnchor(const TransContext& c, const TransItem& item, const std::string& line, int64_t& position, bool& found) {
  found = false;
  if (item.anchor.empty()) {
    // Columns are added to the anchor's position, so -1 makes column 1 the first byte of the line.
    // With an anchor at byte 4, column 1 is byte 5.
    position = -1;
    found = true;
    return 0;
  }
  const char quote = c.options.quote;
  int seen = 0;
  if (c.options.inputKind == TransInputKind::kDelimited) {
    const char delimiter = c.options.delimiter;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // A quote opens a field only at the line start or right after a delimiter, and closes it
      // only before a delimiter, a line feed or the end. Delimiters in between are not counted: in
      // a,"b,c",d the second one counted is the comma before d.
      if (quote != '\0' && line[i] == quote && (i == 0 || line[i - 1] == delimiter)) {
        std::size_t j = i + 1;
        while (j < line.size() && !(line[j] == quote && (j + 1 == line.size() || line[j + 1] == delimiter || line[j + 1] == '\n')))
          ++j;
        if (j >= line.size()) return 171;
        i = j;
        continue;
      }
      // For delimited input the anchor's text is not compared; it only has to be non-empty, and
      // occurrence counts delimiters.
      if (line[i] == delimiter && ++seen == item.occurrence) {
        position = static_cast<int64_t>(i);
        found = true;
        return 0;
      }
    }
    return 0;
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Quoted stretches are stepped over whole, so anchor text inside them does not count. A quote
    // without a partner gives 171 only when it stands before the wanted anchor, since the search
    // stops there.
    if (quote != '\0' && line[i] == quote) {
      const std::size_t close = line.find(quote, i + 1);
      if (close == std::string::npos) return 171;
      i = close;
      continue;
    }
    // Hits may overlap, because the search moves on by one byte: in aaa the second occurrence of
    // aa is at byte 1.
    if (line.compare(i, item.anchor.size(), item.anchor) == 0 && ++seen == item.occurrence) {
      position = static_cast<int64_t>(i);
      found = true;
      return 0;
    }
  }
  return 0;
}

// An empty end text ends nothing, and letter case makes no difference.
bool EndsHere(const std::string& line, std::size_t at, const std::string& end) {
  return !end.empty() && at + end.size() <= line.size() && strncasecmp(line.c_str() + at, end.c_str(), end.size()) == 0;
}

void ByColumns(const TransPage& page, std::size_t index, const TransItem& item, int64_t anchor, std::string& value) {
  const int64_t lastIndex = static_cast<int64_t>(page.lines.size()) - 1;
  int64_t start = static_cast<int64_t>(index) + item.firstLineOffset;
  if (start < 0) start = 0;
  if (start > lastIndex) start = lastIndex;
  const int64_t lines = item.lastLineOffset - item.firstLineOffset + 1;
  int64_t first = anchor + item.firstColumn;
  int64_t last = anchor + item.lastColumn;
  if (first < 0) first = 0;
  if (last < 0) last = 0;
  // Both columns are included: columns 3 to 7 without an anchor give first 2, last 6 and width 5.
  // A last column before the first gives a width of 0 or less, and no bytes are copied.
  const int64_t width = last - first + 1;
  for (int64_t n = 0; n < lines && start + n <= lastIndex; ++n) {
    const std::string& line = page.lines[static_cast<std::size_t>(start + n)];
    std::size_t length = line.size();
    if (length > 0 && line[length - 1] == '\n') --length;
    bool stop = false;
    if (static_cast<std::size_t>(first) < length) {
      std::size_t at = static_cast<std::size_t>(first);
      for (int64_t k = 0; k < width && at < length; ++k, ++at) {
        // The end text closes the whole item, so the lines after this one are not read either.
        if (EndsHere(line, at, item.endText)) {
          stop = true;
          break;
        }
        value += line[at];
      }
    }
    // Every line read adds its line feed, even one too short to reach first, so the rows of the
    // value stay in step with the lines of the page. The last line feed is taken off after the
    // loop.
    value += '\n';
    if (stop) break;
  }
  if (!value.empty()) value.pop_back();
}

// false when the field starts at or after the line's last byte.
bool DelimitedField(const TransContext& c, const TransItem& item, const std::string& line, int64_t anchor, std::string& value) {
  int64_t start = anchor + item.firstColumn;
  if (start < 0) start = 0;
  if (line.empty() || start >= static_cast<int64_t>(line.size()) - 1) return false;
  // The width limits the bytes of the value, in which a doubled quote counts as one.
  const int64_t width = int64_t{item.lastColumn} - item.firstColumn + 1;
  const char quote = c.options.quote;
  // The field ends at the first byte of the item's own end text, not at the delimiter of the
  // options.
  const char delimiter = item.endText.empty() ? '\0' : item.endText[0];
  std::size_t i = static_cast<std::size_t>(start);
  if (quote != '\0' && line[i] == quote) {
    for (++i; i < line.size() && static_cast<int64_t>(value.size()) < width; ++i) {
      if (line[i] == quote) {
        // The doubled quote has to be tested before the closing one: "a""b" gives a"b. A quote
        // that is neither doubled nor followed by the field's end is kept as an ordinary byte.
        if (i + 1 < line.size() && line[i + 1] == quote) {
          value += quote;
          ++i;
          continue;
        }
        if (i + 1 == line.size() || line[i + 1] == delimiter || line[i + 1] == '\n') break;
      }
      value += line[i];
    }
  } else {
    for (; i < line.size() && line[i] != delimiter && static_cast<int64_t>(value.size()) < width; ++i) value += line[i];
  }
  // A field that runs to the end of the line has taken the line feed with it.
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return true;
}

void ApplyPairs(const TransContext& c, std::string& value) {
  for (const TransCharPair& p : c.pairs) {
    std::size_t at = 0;
    // The search goes on behind the replacement, so a pair that turns a into aa stops after one
    // round. Each pair works on what the pairs before it have left.
    while ((at = value.find(p.find, at)) != std::string::npos) {
      value.replace(at, p.find.size(), p.replacement);
      at += p.replacement.size();
    }
  }
}

}  // namespace

int TransExtractWindows(TransContext& c, const TransPage& page, std::size_t index, TransSection& section) {
  const std::string& line = page.lines[index];
  const int64_t number = static_cast<int64_t>(index) + 1;
  // FindAnchor goes by the input kind alone: a report with some other delimiter still finds its
  // anchor by text, but its value is then read as a delimited field.
  const bool columns = c.options.inputKind == TransInputKind::kReport &&
                       (c.options.delimiter == '\n' || c.options.delimiter == '\t' || c.options.delimiter == ' ');
  for (auto& holder : section.items) {
    TransItem& item = *holder;
    const int64_t from = Bound(item.lines.first, item.lines.firstRelative, c.sectionStart);
    const int64_t to = Bound(item.lines.last, item.lines.lastRelative, c.sectionStart);
    // Tested before the line number, so a reversed window fails on the first line tried and not
    // only on a line near it.
    if (from > to) return 176;
    if (number < from || number > to) continue;
    int64_t anchor = 0;
    bool found = false;
    if (int e = FindAnchor(c, item, line, anchor, found); e != 0) return e;
    if (!found) continue;
    std::string value;
    if (columns) ByColumns(page, index, item, anchor, value);
    else if (!DelimitedField(c, item, line, anchor, value)) continue;
    if (c.translateFrom >= 0) {
      std::string converted;
      c.lastSymSetMessage = 0;
      if (SymSetConvertAlloc(c.translateFrom, c.translateTo, value.data(), value.size(), converted) != 0)
        return c.lastSymSetMessage != 0 ? c.lastSymSetMessage - kTransLogged : 0;
      value = std::move(converted);
    }
    // The pairs come after the translation, so their find texts are compared with the converted
    // bytes.
    ApplyPairs(c, value);
    // Values are added and not replaced: a window that covers three lines can give the item three
    // values.
    item.values.push_back(std::move(value));
  }
  return 0;
}
