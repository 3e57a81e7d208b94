// Script blocks of a definition: "#startscript NAME" up to "#endscript". Lines are stored
// so that each holds at most one statement, at its start; continued lines are joined; the
// form and subform statements are expanded into field lines at once.
#include <cctype>

#include "runtime/strutil.h"
#include "transform/definition.h"
#include "transform/form_expand.h"

namespace {

// The word directly after the prefix at pos, at most max bytes with the prefix.
std::string StatementWord(const std::string& line, std::size_t pos, std::size_t max) {
  std::size_t end = pos + 1;
  while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
  if (end - pos > max) end = pos + max;
  return line.substr(pos + 1, end - pos - 1);
}

bool IsWord(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (StrEqualNoCase(word, w)) return true;
  return false;
}

class BlockBuilder {
 public:
  BlockBuilder(TransContext& c, TransScript& script) : c_(c), script_(script) {}

  // One line of the block (several when it is cut); continued says it was joined.
  int Line(std::string line, bool continued) {
    const char p = c_.special.scriptPrefix;
    while (!line.empty()) {
      if (line[0] == p) {
        const std::string word = StatementWord(line, 0, 10);
        if (StrEqualNoCase(word, "comment")) return 0;
        if (StrEqualNoCase(word, "form") || StrEqualNoCase(word, "subform")) {
          if (continued) return 200;
          std::string rest;
          if (int e = Expand(line, StrEqualNoCase(word, "subform"), rest); e != 0) return e;
          line = rest;
          continue;
        }
        if (!IsWord(word, {"let", "for", "endfor", "open", "close"})) return 203;
      }
      const std::size_t next = line.find(p, 1);
      if (next != std::string::npos) {
        script_.lines.push_back(line.substr(0, next));
        line.erase(0, next);
        continue;
      }
      script_.lines.push_back(line);
      return 0;
    }
    return 0;
  }

 private:
  // "#form NAME rest" or "#subform N NAME rest"; rest is what follows on the line.
  int Expand(const std::string& line, bool subform, std::string& rest) {
    std::size_t pos = 1 + (subform ? 7 : 4);
    auto word = [&](std::size_t max) {
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
      std::size_t start = pos;
      while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
      return std::pair(line.substr(start, pos - start), pos - start <= max);
    };
    int page = 0;
    if (subform) {
      auto [n, ok] = word(2);
      if (n.empty()) return 149;
      if (!ok || n.find_first_not_of("0123456789") != std::string::npos) return 149;
      page = std::stoi(n);
    }
    auto [name, ok] = word(79);
    if (name.empty()) return subform ? 149 : 167;
    if (!ok) return 145;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    rest = pos < line.size() && line[pos] != '\n' ? line.substr(pos) : std::string();
    return TransExpandForm(c_, name, script_, page);
  }

  TransContext& c_;
  TransScript& script_;
};

bool IsEndLine(const std::string& line, char prefix, std::size_t& after) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i >= line.size() || line[i] != prefix) return false;
  const std::string word = StatementWord(line, i, 10);
  if (!StrEqualNoCase(word, "endscript")) return false;
  after = i + 1 + word.size();
  return true;
}

// The header "#startscript NAME [first line]": the script's name and the text after it.
int ReadHeader(const std::string& line, std::string& name, std::string& first) {
  const std::string word = StatementWord(line, 0, 12);
  if (!StrEqualNoCase(word, "startscript")) return 129;
  std::size_t pos = 1 + word.size();
  if (pos >= line.size() || line[pos] != ' ') return 129;
  while (pos < line.size() && line[pos] == ' ') ++pos;
  const std::size_t start = pos;
  while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
  name = line.substr(start, pos - start);
  if (name.empty() || name.size() > kTransNameMax) return 129;
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  first = pos < line.size() && line[pos] != '\n' ? line.substr(pos) : std::string();
  return 0;
}

}  // namespace

int TransReadScriptBlock(TransDefinitionReader& r) {
  TransContext& c = r.context;
  const char prefix = c.special.scriptPrefix;
  std::string header = r.line;
  for (;;) {
    std::string name, first;
    if (int e = ReadHeader(header, name, first); e != 0) {
      r.line = header;
      return e;
    }
    if (c.FindScript(name) != nullptr) {
      r.line = header;
      return 134;
    }
    if (StrEqualNoCase(name, "head") || StrEqualNoCase(name, "tail")) {
      if (c.FindSection(name) == nullptr) c.AddSection(name, "");
    } else if (c.FindSection(name) == nullptr && c.options.inputKind == TransInputKind::kFieldNominated) {
      c.AddSection(name, "");
    }
    c.scripts.push_back(TransScript{name, {}});
    TransScript& script = c.scripts.back();
    BlockBuilder block(c, script);
    std::string pending = first;
    std::string next;  // a further block header after an end line
    for (;;) {
      std::string line;
      if (!pending.empty()) {
        line = std::move(pending);
        pending.clear();
      } else {
        const int rc = r.Next();
        if (rc == 3) break;
        if (rc != 0) return rc;
        line = r.line;
      }
      std::size_t after = 0;
      if (IsEndLine(line, prefix, after)) {
        const std::size_t again = line.find(prefix, after);
        if (again != std::string::npos) next = line.substr(again);
        break;
      }
      // Continuation: the byte before the line end joins the next line.
      bool continued = false;
      const char cont = c.special.scriptContinuation;
      while (line.size() >= 2 && line.back() == '\n' && line[line.size() - 2] == cont && cont != '\0' &&
             line.find(prefix, 1) == std::string::npos) {
        line.resize(line.size() - 2);
        continued = true;
        const int rc = r.Next();
        if (rc == 3) break;
        if (rc != 0) return rc;
        line += r.line;
      }
      if (int e = block.Line(line, continued); e != 0) {
        r.line = line.empty() || line.back() != '\n' ? line + "\n" : line;
        return e;
      }
    }
    ++c.scriptCount;
    if (next.empty()) return 0;
    header = next;
  }
}
