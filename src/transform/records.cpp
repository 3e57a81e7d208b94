// Records of delimited input (kind C) and of field-nominated input (kind F).
#include <cctype>

#include "runtime/log.h"
#include "runtime/strutil.h"
#include "transform/engine.h"
#include "transform/reader.h"

namespace {

// A raw input line through the skip counter: 0, 3 or an error.
int ReadSkipped(TransContext& c, std::string& line) {
  for (;;) {
    const int rc = TransReadInputLine(c, line);
    if (rc != 0) return rc == -1 ? 0 : rc;
    // The counter lives in the context, so skipping carries over from call to call; with skipLeft
    // at 3, the fourth line is the first one returned.
    if (c.skipLeft <= 0) return 0;
    --c.skipLeft;
  }
}

}  // namespace

// A record is one input line unless a quoted field is still open at its end; then further lines
// are appended, line ends included, until the quote closes. The quote characters stay in the
// record.
int TransRecordC(TransContext& c, std::string& record) {
  record.clear();
  const char quote = c.options.quote;
  const char delimiter = c.options.delimiter;
  // A record that reaches this limit is refused, so a recordSize of 100 allows 98 bytes, line end
  // included.
  const std::size_t limit = c.recordSize > 1 ? static_cast<std::size_t>(c.recordSize - 1) : 0;
  bool inQuote = false;
  int64_t quoteLine = 0;
  const int64_t number = ++c.delimitedRecords;
  std::string line;
  for (;;) {
    const int rc = ReadSkipped(c, line);
    if (rc == 3) {
      if (!inQuote) return 3;
      MsgReportStr2(170, std::to_string(number).c_str(), std::to_string(quoteLine).c_str());
      // The message is logged here with its parameters, and the negative result tells
      // TransProgramMain not to log it again.
      return 170 - kTransLogged;
    }
    if (rc != 0) return rc;
    // A last line without a line end gets one, which the test for a closing quote and the caller
    // both rely on.
    if (line.back() != '\n') line += '\n';
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char ch = line[i];
      if (quote != '\0' && ch == quote) {
        const std::size_t at = record.size();
        // A quote opens a field only at the record's start or right after a delimiter, and closes
        // it only before a delimiter or line end. In "a""b" neither inner quote closes the field,
        // while a quote in the middle of an unquoted field is plain data.
        if (!inQuote && (at == 0 || record.back() == delimiter)) {
          inQuote = true;
          quoteLine = c.linesTaken;
        } else if (inQuote && (i + 1 == line.size() || line[i + 1] == delimiter || line[i + 1] == '\n')) {
          inQuote = false;
        }
      }
      record += ch;
    }
    if (record.size() >= limit) return 193;
    if (!inQuote) return 0;
  }
}

namespace {

// "^word name": the command word (without the prefix, at most maxWord bytes with it) and
// the name after it.
bool Command(const std::string& line, char prefix, std::size_t maxWord, std::string& word, std::string& name) {
  if (line.empty() || line[0] != prefix) return false;
  std::size_t pos = 1;
  while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
  // Longer words are cut, not refused: with maxWord 7, "^globals" yields "global" and is taken as
  // that command.
  word = line.substr(1, std::min(pos, maxWord) - 1);
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  std::size_t end = pos;
  while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
  name = line.substr(pos, std::min<std::size_t>(end - pos, kTransNameMax));
  return true;
}

// Runs the current section's script and clears its items.
int EndRecord(TransContext& c, TransSection& section) {
  // The script needs the items, so they are cleared after it, and a failing script leaves them in
  // place.
  if (int e = TransRunSectionScript(c, section); e != 0) return e;
  TransClearItems(section);
  return 0;
}

}  // namespace

int TransRecordF(TransContext& c) {
  const char prefix = c.special.prefix;
  std::string line, word, name;
  // Lines before the first form command that names a known section are dropped; an unknown name is
  // stored too, but the search goes on.
  while (c.FindSection(c.currentSection) == nullptr) {
    if (const int rc = ReadSkipped(c, line); rc != 0) return rc;
    if (Command(line, prefix, 6, word, name) && StrEqualNoCase(word, "form") && !name.empty()) c.currentSection = name;
  }
  bool pending = false;  // line holds a command that ended a value
  for (;;) {
    TransSection* section = c.FindSection(c.currentSection);
    if (section == nullptr) return 126;
    if (!pending) {
      const int rc = ReadSkipped(c, line);
      if (rc == 3) {
        if (int e = EndRecord(c, *section); e != 0) return e;
        return 3;
      }
      if (rc != 0) return rc;
    }
    pending = false;
    if (!Command(line, prefix, 7, word, name)) continue;
    const bool field = StrEqualNoCase(word, "field");
    if (field || StrEqualNoCase(word, "global")) {
      std::string value;
      bool ended = false;
      for (;;) {
        const int rc = ReadSkipped(c, line);
        if (rc == 3) {
          ended = true;
          break;
        }
        if (rc != 0) return rc;
        if (!line.empty() && line[0] == prefix) {
          // The line that ends a value is itself a command. It stays in line, and pending makes
          // the next round use it instead of reading another, which would lose it.
          pending = true;
          break;
        }
        value += line;
        if (value.size() > kTransSegmentMax) return 125;
      }
      // The last line end belongs to the input, not the value; inner ones stay, and
      // TransFormatValue later splits the value at them.
      if (!value.empty() && value.back() == '\n') value.pop_back();
      TransSection* target = field ? section : c.FindSection("global");
      if (target == nullptr) return 166;
      TransItem* item = TransFindItem(*target, name);
      if (item == nullptr) {
        auto created = std::make_unique<TransItem>();
        created->name = name;
        created->section = target->name;
        item = &TransInsertItem(*target, std::move(created));
      }
      // A repeated field adds a further value, which a subscript or loop pass can select, while a
      // repeated global replaces the earlier one.
      if (!field) item->values.clear();
      item->values.push_back(std::move(value));
      if (ended) {
        if (int e = EndRecord(c, *section); e != 0) return e;
        return 3;
      }
      continue;
    }
    if (StrEqualNoCase(word, "form")) {
      // The old section's script runs before the new name is looked up, so its output is made even
      // when the name is unknown and 126 follows. The new section's items are cleared so that it
      // starts empty.
      if (int e = TransRunSectionScript(c, *section); e != 0) return e;
      TransSection* next = c.FindSection(name);
      if (next == nullptr) return 126;
      c.currentSection = next->name;
      TransClearItems(*next);
      return 0;
    }
    // The section stays current for the next record. A page command with another number falls
    // through and reading goes on.
    if ((StrEqualNoCase(word, "page") && name == "1") || StrEqualNoCase(word, "eject")) return EndRecord(c, *section);
  }
}
