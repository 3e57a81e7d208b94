/*
 * Decides which section is current for the input lines, extracts their items and runs the section
 * scripts. TransRunLoop fetches pages, delimited records or field records until a code ends the
 * output file; pages and delimited records go through TransSectionEngine, which moves from the
 * current section to one of its children. The current section's name, its start line and
 * sectionCarried live in the context, so a section can run on over several pages.
 */
#include "transform/engine.h"

#include <cstring>

#include "runtime/log.h"
#include "runtime/strutil.h"
#include "transform/script.h"

namespace {

int64_t WindowBound(uint32_t value, bool relative, int64_t start) {
  int64_t v = relative ? int64_t{value} + start : int64_t{value};
  return v > int64_t{kTransLineEnd} ? int64_t{kTransLineEnd} : v;
}

bool IsChild(const TransSection& s, const TransSection& current) { return s.parentFolded == current.nameFolded; }

// Makes child current: its items cleared, the section start at line i.
void Enter(TransContext& c, TransSection& child, int64_t i) {
  c.currentSection = child.name;
  TransClearItems(child);
  // Relative windows count from this line from now on.
  c.sectionStart = i;
}

}  // namespace

int TransRecognizeSection(TransContext& c, const TransSection& s, const std::string& line, int64_t i, bool& match) {
  match = false;
  const int64_t from = WindowBound(s.lines.first, s.lines.firstRelative, c.sectionStart);
  const int64_t to = WindowBound(s.lines.last, s.lines.lastRelative, c.sectionStart);
  if (static_cast<uint64_t>(i) < static_cast<uint64_t>(from) || static_cast<uint64_t>(i) > static_cast<uint64_t>(to))
    return 0;
  // The line has to reach firstColumn: with firstColumn 5 a line of 4 bytes is passed over, and
  // one of 5 bytes is tested from offset 4.
  if (line.size() + 1 <= s.firstColumn) return 0;
  const std::size_t col = s.firstColumn - 1;
  if (s.kind == 0) {
    const std::size_t at = TransFindText(c, line, s.text, col);
    // The whole text has to end by lastColumn: 3 bytes found at offset 4 fill columns 5 to 7, so
    // lastColumn must be at least 7.
    match = at != std::string::npos && at + s.text.size() <= s.lastColumn;
    return 0;
  }
  if (s.kind == 7) {
    std::string error;
    // The pattern runs over the line from its first byte, not from col; the columns count here
    // only through the length test above.
    const int rc = s.regex.Match(line.c_str(), error);
    if (rc == 0) match = true;
    else if (rc != REG_NOMATCH) {
      LogPrint(0, error);
      return 230;
    }
    return 0;
  }
  // Byte-wise over the text's length; a line that ends first compares by its end.
  const std::size_t n = s.text.size();
  // The + 1 takes in the string's terminating NUL. Text ABC against a line with only AB left
  // compares C with that NUL, so the line comes out as less.
  const int cmp = std::memcmp(line.c_str() + col, s.text.data(), std::min(n, line.size() - col + 1));
  switch (s.kind) {
    case 1: match = cmp == 0; break;
    case 2: match = cmp != 0; break;
    case 3: match = cmp < 0; break;
    case 4: match = cmp <= 0; break;
    case 5: match = cmp > 0; break;
    case 6: match = cmp >= 0; break;
    default: break;
  }
  return 0;
}

int TransRunSectionScript(TransContext& c, TransSection& section) {
  if (!c.headDone) {
    // Set even when there is no head section, so the lookup is made once until TransRunLoop clears
    // the flag for the next output file.
    c.headDone = true;
    if (TransSection* head = c.FindSection("head")) {
      if (int e = TransRunScript(c, "head", head); e != 0) return e;
    }
  }
  // The script is about to run, so the section no longer owes one when the input ends.
  c.sectionCarried = false;
  return TransRunScript(c, section.name, &section);
}

int TransSectionEngine(TransContext& c, const TransPage& page, bool end) {
  TransSection* current = c.FindSection(c.currentSection);
  if (current == nullptr) return 126;
  const std::size_t count = page.lines.size();
  if (c.options.sectionSwitching == 0) {
    TransSection* winner = nullptr;
    int64_t at = 0;
    for (const auto& s : c.sections) {
      if (!IsChild(*s, *current)) continue;
      for (std::size_t i = 0; i < count && winner == nullptr; ++i) {
        bool match = false;
        if (int e = TransRecognizeSection(c, *s, page.lines[i], static_cast<int64_t>(i) + 1, match); e != 0) return e;
        if (match) {
          winner = s.get();
          at = static_cast<int64_t>(i) + 1;
        }
      }
      if (winner != nullptr) break;
    }
    if (winner != nullptr) {
      if (!c.options.sectionPerPage) {
        if (int e = TransRunSectionScript(c, *current); e != 0) return e;
      }
      Enter(c, *winner, at);
      current = winner;
    }
    // The winner's windows are tried on all lines of the page, also on those above the line that
    // matched.
    for (std::size_t i = 0; i < count; ++i)
      if (int e = TransExtractWindows(c, page, i, *current); e != 0) return e;
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const int64_t number = static_cast<int64_t>(i) + 1;
      // With M the line is tested again after each switch; sections that share a name can
      // make a path that comes back, so at most as many levels as there are sections.
      bool again = true;
      for (std::size_t level = 0; again && level <= c.sections.size(); ++level) {
        again = false;
        for (const auto& s : c.sections) {
          if (!IsChild(*s, *current)) continue;
          bool match = false;
          if (int e = TransRecognizeSection(c, *s, page.lines[i], number, match); e != 0) return e;
          if (!match) continue;
          // The script of the section being left has to run before Enter, while currentSection and
          // sectionStart still belong to it.
          if (int e = TransRunSectionScript(c, *current); e != 0) return e;
          Enter(c, *s, number);
          current = s.get();
          // Only 2 tests the same line again, now against the children of the new section;
          // otherwise the next line is the first that can switch again.
          again = c.options.sectionSwitching == 2;
          break;
        }
      }
      // The line that made the switch is already read with the new section's windows.
      if (int e = TransExtractWindows(c, page, i, *current); e != 0) return e;
    }
  }
  if (!c.options.sectionPerPage && !end) {
    const int64_t k = page.lastMarked ? static_cast<int64_t>(count) : static_cast<int64_t>(count) + 1;
    c.sectionStart = c.sectionStart + 1 - k;
    c.sectionCarried = true;
    return 0;
  }
  if (int e = TransRunSectionScript(c, *current); e != 0) return e;
  TransSection* def = c.FindSection(c.defaultSection);
  if (def == nullptr) return 126;
  c.currentSection = def->name;
  c.sectionStart = 1;
  // The default section becomes current here without Enter, so its items are cleared separately;
  // at the end they are left standing.
  if (!end) TransClearItems(*def);
  return 0;
}

int TransRunLoop(TransContext& c) {
  c.currentSection = c.defaultSection;
  c.sectionStart = 1;
  c.headDone = false;
  c.sectionCarried = false;
  if (c.FindSection("global") == nullptr) return 166;
  int code = 0;
  const TransInputKind kind = c.options.inputKind;
  while (code == 0) {
    if (kind == TransInputKind::kReport) {
      TransPage page;
      // A nonzero deferred is a code that came together with a page: the page is still worked
      // through, as the last one, and then the code stops the loop.
      int deferred = 0;
      const int rc = TransPageO(c, page, deferred);
      if (rc != 0 && rc != -1 && rc != 3) return rc;
      if (rc != 0) {
        code = rc;
        // A section that ran on past the last page still owes its script.
        if (c.sectionCarried)
          if (int e = TransSectionEngine(c, TransPage{}, true); e != 0) return e;
        break;
      }
      if (!page.lines.empty())
        if (int e = TransSectionEngine(c, page, deferred != 0); e != 0) return e;
      code = deferred;
    } else if (kind == TransInputKind::kDelimited) {
      std::string record;
      const int rc = TransRecordC(c, record);
      if (rc != 0) {
        if (rc != 3 && rc != -1) return rc;
        code = rc;
        if (c.sectionCarried)
          if (int e = TransSectionEngine(c, TransPage{}, true); e != 0) return e;
        break;
      }
      // A record is a page of one line and is passed with end false, because the end shows only at
      // the next read. A carried section then gets its script through the empty page above.
      TransPage page;
      page.lines.push_back(std::move(record));
      if (int e = TransSectionEngine(c, page, false); e != 0) return e;
    } else {
      const int rc = TransRecordF(c);
      if (rc != 0 && rc != 3 && rc != -1) return rc;
      code = rc;
    }
  }
  // Reached on a split as well as at the end of the input, so each output file that ends without
  // an error gets its tail script.
  if (int e = TransCloseAll(c); e != 0) return e;
  if (TransSection* tail = c.FindSection("tail"))
    if (int e = TransRunScript(c, "tail", tail); e != 0) return e;
  return code;
}
