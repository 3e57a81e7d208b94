// Command-line texts: indirect "@file" arguments and splitting.
//
// Splitting rules (one byte is one character on this system):
//   1. A doubled quote ("" or '') collapses to one, which then opens a quote.
//   2. White space separates arguments.
//   3. Outside a quote, " or ' opens a quote of its kind; it is dropped and the character
//      after it is taken as it is. The same quote character ends the argument.
#include "runtime/cmdline.h"

#include <new>

#include "port/file.h"
#include "runtime/startup.h"

namespace {

bool IsSplitSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::string CmdLineJoin(const std::vector<std::string>& args) {
  std::string text;
  if (args.size() >= 2) {
    // An argument with white space is enclosed in double quotes; one that holds a quote
    // character is enclosed in the other kind (single quotes around a double quote), so
    // that the split gives it back whole: a file name "say "hi".pdf" or "O'Brien.pdf".
    for (const auto& a : args) {
      const bool blank = a.find_first_of(" \t\n") != std::string::npos;
      const bool doubleQuote = a.find('"') != std::string::npos, singleQuote = a.find('\'') != std::string::npos;
      const char quote = doubleQuote && !singleQuote ? '\'' : blank || (singleQuote && !doubleQuote) ? '"' : 0;
      if (quote) text += quote;
      text += a;
      if (quote) text += quote;
      text += ' ';
    }
    return text;
  }
  if (args.empty()) return text;
  const std::string& a0 = args[0];
  std::size_t ext = a0.find(".exe");
  if (ext == std::string::npos) ext = a0.find(".EXE");
  if (ext == std::string::npos) return a0;
  return "\"" + a0.substr(0, ext + 4) + "\" " + a0.substr(ext + 4);
}

int CmdLineReadIndirectFile(const std::string& name, std::string& content) {
  auto text = port::ReadWholeFile(name);
  if (!text) return -604;
  try {
    content = std::move(*text);
  } catch (const std::bad_alloc&) {
    return -603;
  }
  // A NUL ends the content as it would end a C text.
  if (std::size_t nul = content.find('\0'); nul != std::string::npos) content.resize(nul);
  for (char& c : content)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return 0;
}

int CmdLineExpandIndirect(std::string& text) {
  for (int expansions = 0;; ++expansions) {
    std::size_t at = text.find('@');
    if (at == std::string::npos) return 0;
    if (at > 0 && text[at - 1] != ' ') return 0;  // the first '@' is inside a word
    std::size_t end = text.find_first_of(" \t\n", at + 1);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(at + 1, std::min<std::size_t>(end - at - 1, 255));
    std::string content;
    if (int rc = CmdLineReadIndirectFile(name, content); rc != 0) return rc;
    // A file that names itself would expand for ever: bound the work and the size.
    if (expansions >= kCmdLineMaxExpansions || text.size() - (end - at) + content.size() > kCmdLineMaxText)
      return -604;
    try {
      text.replace(at, end - at, content);
    } catch (const std::bad_alloc&) {
      return -603;
    }
  }
}

int CmdLineTokenize(std::string text, std::vector<std::string>& args) {
  args.clear();
  // 1. Collapse doubled quotes.
  std::string t;
  t.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((text[i] == '"' || text[i] == '\'') && i + 1 < text.size() && text[i + 1] == text[i]) {
      t += text[i + 1];
      ++i;
      continue;
    }
    t += text[i];
  }
  // 2-5. Split.
  try {
    std::size_t i = 0;
    for (;;) {
      while (i < t.size() && IsSplitSpace(t[i])) ++i;
      if (i >= t.size()) return 0;
      std::string arg;
      char quote = 0;
      for (;;) {
        if (i >= t.size()) {
          args.push_back(std::move(arg));
          return 0;
        }
        char c = t[i];
        if (quote) {
          if (c == quote) break;
          arg += c;
          ++i;
          continue;
        }
        if (IsSplitSpace(c)) break;
        if (c == '"' || c == '\'') {
          quote = c;
          ++i;
          if (i < t.size()) arg += t[i++];  // taken as it is
          continue;
        }
        arg += c;
        ++i;
      }
      ++i;  // the character that ended the argument
      args.push_back(std::move(arg));
    }
  } catch (const std::bad_alloc&) {
    args.clear();
    return -603;
  }
}

int CmdLineSplit(std::string text, std::vector<std::string>& args) {
  int rc = CmdLineExpandIndirect(text);
  if (rc == 0) rc = CmdLineTokenize(std::move(text), args);
  if (rc != 0) StartupReportError(rc);
  return rc;
}
