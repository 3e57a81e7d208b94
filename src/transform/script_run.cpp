// Running a script: its statements (OPEN, CLOSE, for, endfor, let) and its text.
#include <cctype>
#include <climits>

#include "runtime/log.h"
#include "runtime/strutil.h"
#include "transform/output.h"
#include "transform/script.h"

namespace {

// Interprets a definition's scripts: words after the script prefix drive statements, and the
// remaining text goes through TransSubstitute to TransOutputWrite. TransRunScript looks the script
// up, marks it as running and gives it a ScriptRunner of its own, which keeps the scan position
// and one loop. OPEN and CLOSE come back into TransRunScript through RunNamed, so runs nest and
// share the context's openStack and runningScripts. A nonzero code stops the run and passes up
// through the enclosing ones.
constexpr std::size_t kOpenMax = 100;

bool IsRunning(const TransContext& c, std::string_view name) {
  for (const std::string& s : c.runningScripts)
    if (StrEqualNoCase(s, name)) return true;
  return false;
}

void Warn(std::string_view statement, std::string_view script) {
  LogPrint(0, std::string("Warning: could not find desired #") + std::string(statement) + " <scriptname> " +
                  std::string(script));
}

// A name word after the statement word.
std::string NameWord(std::string_view line, std::size_t& pos, std::size_t max) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  const std::size_t start = pos;
  while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos])) && pos - start < max) ++pos;
  return std::string(line.substr(start, pos - start));
}

// After a statement: blanks and the line end that follows it directly are passed over.
void SkipLineEnd(std::string_view line, std::size_t& pos) {
  std::size_t p = pos;
  while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r')) ++p;
  // pos moves only when a line end was reached: the blanks in "#endfor  \n" disappear, while in
  // "#endfor  x" they stay and are written as text before the x.
  if (p < line.size() && line[p] == '\n') pos = p + 1;
}

bool Blank(const std::string* v) { return v == nullptr || v->find_first_not_of(' ') == std::string::npos; }

int RunNamed(TransContext& c, const std::string& script, TransSection* section, std::string_view statement) {
  // A script already running is not entered again, which keeps OPEN and CLOSE scripts from calling
  // each other in circles. Both cases only warn, and the calling script goes on.
  if (IsRunning(c, script) || c.FindScript(script) == nullptr) {
    Warn(statement, script);
    return 0;
  }
  return TransRunScript(c, script, section);
}

// Takes the entries from the top down to index k off the stack, then runs their CLOSE
// scripts top first, so a CLOSE script that opens again cannot make the closing endless.
int CloseFrom(TransContext& c, std::size_t k) {
  std::vector<TransOpenEntry> closing(c.openStack.begin() + static_cast<std::ptrdiff_t>(k), c.openStack.end());
  // The stack is cut before a script runs, so names that a CLOSE script opens land on the
  // shortened stack. With a, b, c open and k = 1, a stays and CLOSEc runs before CLOSEb.
  c.openStack.resize(k);
  for (auto it = closing.rbegin(); it != closing.rend(); ++it)
    if (int e = RunNamed(c, "CLOSE" + it->name, it->section, "close"); e != 0) return e;
  return 0;
}

class ScriptRunner {
 public:
  ScriptRunner(TransContext& c, const TransScript& script, TransSection* section)
      : run_{c, script.name, section, {}}, script_(script) {}

  int Run() {
    for (line_ = 0; line_ < script_.lines.size();) {
      const std::string& line = script_.lines[line_];
      if (pos_ >= line.size()) {
        ++line_;
        pos_ = 0;
        continue;
      }
      // Step may already have moved to a later line when it fails, so the index is kept to log the
      // line that caused the error.
      const std::size_t at = line_;
      if (int e = Step(line); e != 0) {
        const std::string& failed = script_.lines[at];
        LogPrint(0, std::string_view(failed).substr(0, failed.empty() ? 0 : failed.size() - 1));
        return e;
      }
    }
    return 0;
  }

 private:
  TransContext& c() { return run_.c; }

  int Step(const std::string& line) {
    const char prefix = c().special.scriptPrefix;
    if (line[pos_] == prefix) {
      // At most 7 characters are read, one more than the longest statement word, so "endforms" is
      // seen as "endform" and is not taken for endfor.
      std::size_t end = pos_ + 1;
      while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) && end - pos_ < 8) ++end;
      const std::string word = line.substr(pos_ + 1, end - pos_ - 1);
      std::size_t pos = end;
      if (StrEqualNoCase(word, "OPEN")) return Open(line, pos);
      if (StrEqualNoCase(word, "CLOSE")) return Close(line, pos);
      if (StrEqualNoCase(word, "for")) return For(line, pos);
      if (StrEqualNoCase(word, "endfor")) return EndFor(line, pos);
      if (StrEqualNoCase(word, "let")) return Let(line, pos);
    }
    std::size_t end = line.find(prefix, pos_ + 1);
    if (end == std::string::npos) end = line.size();
    const std::string_view segment = std::string_view(line).substr(pos_, end - pos_);
    pos_ = end;
    return Text(segment);
  }

  int Text(std::string_view segment) {
    TransLoop& loop = run_.loop;
    if (loop.active && !loop.suppressed) {
      // Once set, suppressed holds until EndFor clears it. A count of 0 still scans the body once
      // but writes none of its text; a loop over an item drops the passes whose value is missing
      // or blank, unless forAll is set.
      if (loop.count < 1) loop.suppressed = true;
      else if (loop.overItem && !c().forAll) {
        const std::size_t index = static_cast<std::size_t>(loop.pass - 1);
        const std::string* v = loop.item != nullptr && index < loop.item->values.size() ? &loop.item->values[index] : nullptr;
        if (Blank(v)) loop.suppressed = true;
      }
    }
    if (loop.active && loop.suppressed) return 0;
    std::string out;
    if (int e = TransSubstitute(run_, segment, out); e != 0) return e;
    return TransOutputWrite(c(), out);
  }

  int Open(const std::string& line, std::size_t pos) {
    // The 79 is above what the length check below lets through, so an overlong name is refused
    // with 266 and not cut down to a shorter, valid one.
    const std::string name = NameWord(line, pos, 79);
    SkipLineEnd(line, pos);
    Advance(line, pos);
    const std::string script = "OPEN" + name;
    if (script.size() > 56) {
      MsgReportStr(265, script.c_str());
      return 266;
    }
    if (IsRunning(c(), script)) {
      Warn("open", script);
      return 0;
    }
    if (c().openStack.size() >= kOpenMax) return 0;
    bool open = false;
    for (const TransOpenEntry& e : c().openStack) open = open || StrEqualNoCase(e.name, name);
    // The name goes on the stack before its script runs, so what that script opens lies above it
    // and is closed first. A name already open is not pushed twice, but its OPEN script runs
    // again.
    if (!open) c().openStack.push_back({name, run_.section});
    return RunNamed(c(), script, run_.section, "open");
  }

  int Close(const std::string& line, std::size_t pos) {
    const std::string name = NameWord(line, pos, 79);
    SkipLineEnd(line, pos);
    Advance(line, pos);
    if (name.size() + 5 > 56) {
      MsgReportStr(265, ("CLOSE" + name).c_str());
      return 266;
    }
    auto& stack = c().openStack;
    // The search starts at the top; everything opened after the entry found is closed along with
    // it. A name that is not open is ignored.
    for (std::size_t k = stack.size(); k-- > 0;)
      if (StrEqualNoCase(stack[k].name, name)) return CloseFrom(c(), k);
    return 0;
  }

  int For(const std::string& line, std::size_t pos) {
    TransLoop& loop = run_.loop;
    if (loop.active) return 180;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    const bool prefixed = pos < line.size() && line[pos] == c().special.substitutionPrefix;
    if (prefixed) ++pos;
    TransLoop next;
    if (int e = TransParseReference(c(), line, pos, prefixed, next.reference); e != 0) return e;
    if (!prefixed) {
      next.item = run_.section != nullptr ? TransFindItem(*run_.section, next.reference.name) : nullptr;
      if (next.item == nullptr) return 161;
      next.overItem = true;
      next.count = static_cast<int64_t>(next.item->values.size());
    } else {
      const std::string* value = TransLookupValue(run_, next.reference);
      if (line.find('@', pos) != std::string::npos) {
        next.overItem = true;
        next.count = loop.count;
        if (value != nullptr && !value->empty()) {
          next.item = run_.section != nullptr ? TransFindItem(*run_.section, next.reference.name) : nullptr;
          for (auto it = c().sections.rbegin(); next.item == nullptr && it != c().sections.rend(); ++it)
            next.item = TransFindItem(**it, next.reference.name);
          if (next.item != nullptr) next.count = static_cast<int64_t>(next.item->values.size());
        }
      } else {
        const std::string digits = value != nullptr ? *value : std::string();
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 10) return 201;
        // Up to 10 digits fit a long long, so stoll cannot overflow and the range check can
        // follow: 9999999999 converts and is then refused with 201. An empty or absent value gives
        // a count of 0.
        const long long n = digits.empty() ? 0 : std::stoll(digits);
        if (n > INT32_MAX) return 201;
        next.count = n;
      }
    }
    next.active = true;
    next.pass = 1;
    SkipLineEnd(line, pos);
    Advance(line, pos);
    // Taken after Advance, so the saved place is the first character of the body, where EndFor
    // jumps back to.
    next.line = line_;
    next.pos = pos_;
    loop = std::move(next);
    return 0;
  }

  int EndFor(const std::string& line, std::size_t pos) {
    TransLoop& loop = run_.loop;
    if (!loop.active) return 160;
    loop.suppressed = false;
    // pass is the one just finished: with count 3 the scan jumps back after passes 1 and 2 and
    // leaves after 3. With count 0 it leaves after the first, suppressed pass.
    if (loop.pass < loop.count) {
      ++loop.pass;
      line_ = loop.line;
      pos_ = loop.pos;
      return 0;
    }
    loop.active = false;
    SkipLineEnd(line, pos);
    Advance(line, pos);
    return 0;
  }

  int Let(const std::string& line, std::size_t pos) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    const bool prefixed = pos < line.size() && line[pos] == c().special.substitutionPrefix;
    if (prefixed) ++pos;
    TransReference target;
    const std::size_t nameStart = pos;
    if (int e = TransParseReference(c(), line, pos, prefixed, target); e != 0) return e;
    if (const std::size_t eq = target.name.find('='); eq != std::string::npos) {
      // "total=..." written without a blank: the "=" belongs to the statement.
      target.name.resize(eq);
      pos = nameStart + eq;
    }
    if (const std::size_t at = target.name.find('@'); at != std::string::npos) {
      // Inside a loop the "@" stands for the value of the loop's reference: with value 3, "sum@"
      // becomes "sum3". Anything after the "@" is dropped.
      target.name.resize(at);
      if (run_.loop.active)
        if (const std::string* v = TransLookupValue(run_, run_.loop.reference)) target.name += *v;
    }
    if (c().FindSection(run_.name) == nullptr || run_.section == nullptr) return 126;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') return 233;
    std::string_view rest = std::string_view(line).substr(pos + 1);
    if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
    // A let takes the whole line. The position moves on first; rest still views the script's own
    // line, which does not change.
    line_ += 1;
    pos_ = 0;
    std::string text;
    if (int e = TransSubstitute(run_, rest, text); e != 0) return e;
    std::string value;
    if (text.find_first_not_of(" \t\r") != std::string::npos)
      if (int e = TransEvaluate(c(), text, target.decimals, value); e != 0) return e;
    TransItem* item = TransFindItem(*run_.section, target.name);
    if (item == nullptr) {
      auto created = std::make_unique<TransItem>();
      created->name = target.name;
      created->section = run_.section->name;
      item = &TransInsertItem(*run_.section, std::move(created));
      ++c().countE;
    }
    if (target.subscript == 0) {
      item->values.assign(1, std::move(value));
      return 0;
    }
    if (run_.loop.active && run_.loop.suppressed) return 0;
    // Storing to subscript 4 of an item with one value makes values 2 and 3 empty strings.
    if (item->values.size() < static_cast<std::size_t>(target.subscript)) item->values.resize(static_cast<std::size_t>(target.subscript));
    item->values[static_cast<std::size_t>(target.subscript - 1)] = std::move(value);
    return 0;
  }

  // Moves the scan to pos in the current line (the next line when pos is at its end).
  void Advance(const std::string& line, std::size_t pos) {
    if (pos >= line.size()) {
      ++line_;
      pos_ = 0;
    } else {
      pos_ = pos;
    }
  }

  // The loop state lives here, one per run, so a script opened inside a for can have a for of its
  // own.
  TransScriptRun run_;
  const TransScript& script_;
  std::size_t line_ = 0;
  std::size_t pos_ = 0;
};

// Keeps the running script's name on the context's list while it runs.
class RunningMark {
 public:
  RunningMark(TransContext& c, std::string name) : c_(c) { c_.runningScripts.push_back(std::move(name)); }
  // Runs nest strictly, so the last name is this object's own, and it is removed on an error
  // return too. A copy would pop a second name.
  ~RunningMark() { c_.runningScripts.pop_back(); }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

 private:
  TransContext& c_;
};

}  // namespace

int TransRunScript(TransContext& c, std::string_view name, TransSection* section) {
  const TransScript* script = c.FindScript(name);
  // A missing script gives 157 only for a section that holds items; without a section, or with an
  // empty one, it counts as done.
  if (script == nullptr) return section != nullptr && !section->items.empty() ? 157 : 0;
  RunningMark mark(c, script->name);
  return ScriptRunner(c, *script, section).Run();
}

int TransCloseAll(TransContext& c) { return c.openStack.empty() ? 0 : CloseFrom(c, 0); }
