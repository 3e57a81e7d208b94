// Every message number a program's code can raise has a text in the [Messages] section the
// build ships with the program, which is also the program's built-in table: a site's older
// INI that lacks the number still shows the real text. The sources are read as they stand
// when the test runs, so a number added anywhere without its text fails here.
//
// What counts as raising a number, per program (the files of its libraries' directories,
// without tests, fuzz targets and test support):
//   - the first argument of the message calls (MsgReport…, MsgGetText, MsgOutput) and of
//     the program's own wrappers of them: a literal, the branches of a conditional, or a
//     named constant defined in the program's files;
//   - for the transformation agent, every result it returns of 100 and up (with or without
//     "- kTransLogged"): its top level turns a result into that message's text.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/profile.h"
#include "runtime/tests/runtime_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Program {
  const char* name;                      // its INI file is bin/<name>.ini
  std::vector<const char*> directories;  // under src/; each with its main/
  std::vector<const char*> wrappers;     // calls of its own that take a message number first
  bool resultsAreMessages = false;
};

const std::vector<Program>& Programs() {
  static const std::vector<Program> programs = {
      {"qvmerge", {"runtime", "printagent/merge", "printagent/render", "printagent/drivers", "printagent/qvmerge"}, {}},
      {"qvserver", {"runtime", "jobdb", "qvserver"}, {"Report", "ReportState", "MessageText"}},
      {"qvcntrl", {"runtime", "jobdb", "qvserver/qvcntrl"}, {"ConsoleMsgText"}},
      {"QvTrans", {"runtime", "transform"}, {}, true},
      {"QvPvAgent", {"runtime", "preview"}, {}},
  };
  return programs;
}

std::string SourceText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The source with comments removed and the contents of string and character literals
// blanked, so that neither can look like a call.
std::string CodeOnly(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s.compare(i, 2, "/*") == 0) {
      const std::size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? s.size() : end + 2;
      out += ' ';
    } else if (s[i] == 'R' && i + 1 < s.size() && s[i + 1] == '"' && (i == 0 || !IsWordChar(s[i - 1]))) {
      const std::size_t open = s.find('(', i);
      const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
      const std::size_t end = s.find(close, open);
      i = end == std::string::npos ? s.size() : end + close.size();
      out += "\"\"";
    } else if (s[i] == '"' || (s[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(s[i - 1]))))) {
      // (a quote after a hex digit is a digit separator, 1'000)
      const char q = s[i++];
      while (i < s.size() && s[i] != q && s[i] != '\n') i += s[i] == '\\' ? 2 : 1;
      ++i;
      out += q;
      out += q;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// The text from position i up to the comma or closing bracket that ends an argument.
std::string ArgumentAt(const std::string& s, std::size_t i) {
  int depth = 0;
  std::size_t j = i;
  for (; j < s.size(); ++j) {
    const char c = s[j];
    if (c == '(' || c == '[' || c == '{') ++depth;
    else if (c == ')' || c == ']' || c == '}') {
      if (depth-- == 0) break;
    } else if (c == ',' && depth == 0) {
      break;
    }
  }
  return s.substr(i, j - i);
}

// The parts of an expression that give its value: the branches of a top-level conditional
// (recursively), else the whole expression.
std::vector<std::string> ValueParts(const std::string& e) {
  int depth = 0;
  for (std::size_t i = 0; i < e.size(); ++i) {
    const char c = e[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (c != '?' || depth != 0) continue;
    // The ':' that closes this conditional: the first at depth 0 not taken by a nested one.
    int nested = 0;
    for (std::size_t k = i + 1; k < e.size(); ++k) {
      const char d = e[k];
      if (d == '(' || d == '[' || d == '{') ++depth;
      if (d == ')' || d == ']' || d == '}') --depth;
      if (depth != 0) continue;
      if (d == '?') ++nested;
      if (d == ':' && !(k + 1 < e.size() && e[k + 1] == ':') && !(k > 0 && e[k - 1] == ':')) {
        if (nested-- > 0) continue;
        std::vector<std::string> parts = ValueParts(e.substr(i + 1, k - i - 1));
        for (std::string& p : ValueParts(e.substr(k + 1))) parts.push_back(std::move(p));
        return parts;
      }
    }
  }
  return {e};
}

// Decimal literals of a text (not part of a name, a hexadecimal or a floating number).
std::vector<int> Literals(const std::string& e) {
  std::vector<int> found;
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(e[i])) || (i > 0 && (IsWordChar(e[i - 1]) || e[i - 1] == '.')))
      continue;
    std::size_t j = i;
    while (j < e.size() && std::isdigit(static_cast<unsigned char>(e[j]))) ++j;
    if (j == e.size() || !(IsWordChar(e[j]) || e[j] == '.')) found.push_back(std::atoi(e.substr(i, j - i).c_str()));
    i = j;
  }
  return found;
}

// The names of a text that look like constants (k followed by a capital letter).
std::vector<std::string> ConstantNames(const std::string& e) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i + 1 < e.size(); ++i) {
    if (e[i] != 'k' || !std::isupper(static_cast<unsigned char>(e[i + 1])) || (i > 0 && IsWordChar(e[i - 1]))) continue;
    std::size_t j = i;
    while (j < e.size() && IsWordChar(e[j])) ++j;
    names.push_back(e.substr(i, j - i));
    i = j;
  }
  return names;
}

// Where each number is raised, "file: call".
using Raised = std::map<int, std::set<std::string>>;

class ProgramSources {
 public:
  // The program's files as they stand in the source tree.
  static ProgramSources FromTree(const Program& p) {
    std::map<std::string, std::string> files;
    const fs::path src = fs::path(QV_PROJECT_DIR) / "src";
    for (const char* d : p.directories)
      for (const fs::path& dir : {src / d, src / d / "main"}) {
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir)) {
          const std::string ext = e.path().extension().string();
          if (e.is_regular_file() && (ext == ".cpp" || ext == ".h"))
            files[fs::relative(e.path(), src).string()] = SourceText(e.path());
        }
      }
    return ProgramSources(p, files);
  }

  // files: name to source text.
  ProgramSources(const Program& p, const std::map<std::string, std::string>& files) : program_(p) {
    for (const auto& [name, text] : files) files_[name] = CodeOnly(text);
    for (const auto& [file, code] : files_) CollectConstants(code);
  }

  std::size_t FileCount() const { return files_.size(); }

  Raised Numbers() const {
    std::vector<std::string> calls = {"MsgReport",       "MsgReportStr",    "MsgReportStr2", "MsgReportInt",
                                      "MsgReportIntStr", "MsgReportStrInt", "MsgGetText",    "MsgOutput"};
    for (const char* w : program_.wrappers) calls.emplace_back(w);
    Raised raised;
    for (const auto& [file, code] : files_) {
      for (const std::string& call : calls)
        for (std::size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1)) {
          const std::size_t end = at + call.size();
          if ((at > 0 && (IsWordChar(code[at - 1]) || code[at - 1] == '.' || code[at - 1] == '>')) ||
              (end < code.size() && IsWordChar(code[end])))
            continue;
          std::size_t open = end;
          while (open < code.size() && std::isspace(static_cast<unsigned char>(code[open]))) ++open;
          if (open >= code.size() || code[open] != '(') continue;
          for (int n : ArgumentNumbers(ArgumentAt(code, open + 1))) raised[std::abs(n)].insert(file + ": " + call);
        }
      if (program_.resultsAreMessages) CollectResults(file, code, raised);
    }
    raised.erase(0);  // "no message"
    return raised;
  }

 private:
  // "kName = N" and "kName{N}" definitions.
  void CollectConstants(const std::string& code) {
    for (std::size_t i = 0; i + 1 < code.size(); ++i) {
      if (code[i] != 'k' || !std::isupper(static_cast<unsigned char>(code[i + 1])) || (i > 0 && IsWordChar(code[i - 1])))
        continue;
      std::size_t j = i;
      while (j < code.size() && IsWordChar(code[j])) ++j;
      const std::string name = code.substr(i, j - i);
      std::size_t v = j;
      while (v < code.size() && code[v] == ' ') ++v;
      if (v < code.size() && (code[v] == '=' || code[v] == '{') && code.compare(v, 2, "==") != 0) {
        ++v;
        while (v < code.size() && code[v] == ' ') ++v;
        if (v < code.size() && code[v] == '-') ++v;
        std::size_t d = v;
        while (d < code.size() && std::isdigit(static_cast<unsigned char>(code[d]))) ++d;
        if (d > v && (d == code.size() || !IsWordChar(code[d]))) constants_[name].insert(std::atoi(code.substr(v, d - v).c_str()));
      }
      i = j;
    }
  }

  std::vector<int> ArgumentNumbers(const std::string& argument) const {
    std::vector<int> numbers;
    for (const std::string& part : ValueParts(argument)) {
      for (int n : Literals(part)) numbers.push_back(n);
      for (const std::string& name : ConstantNames(part))
        if (auto c = constants_.find(name); c != constants_.end()) numbers.insert(numbers.end(), c->second.begin(), c->second.end());
    }
    return numbers;
  }

  // "return N;" and "return N - kTransLogged;" with N of 100 and up.
  static void CollectResults(const std::string& file, const std::string& code, Raised& raised) {
    for (std::size_t at = code.find("return "); at != std::string::npos; at = code.find("return ", at + 1)) {
      if (at > 0 && IsWordChar(code[at - 1])) continue;
      std::size_t i = at + 7;
      std::size_t j = i;
      while (j < code.size() && std::isdigit(static_cast<unsigned char>(code[j]))) ++j;
      if (j == i) continue;
      std::string rest = code.substr(j, 20);
      const bool plain = !rest.empty() && rest[0] == ';';
      const bool logged = rest.rfind(" - kTransLogged;", 0) == 0;
      const int n = std::atoi(code.substr(i, j - i).c_str());
      if ((plain || logged) && n >= 100) raised[n].insert(file + ": return");
    }
  }

  Program program_;
  std::map<std::string, std::string> files_;
  std::map<std::string, std::set<int>> constants_;
};

class MessageNumbersTest : public RuntimeTest {};

TEST_F(MessageNumbersTest, TheScanFindsWhatTheCodeRaises) {
  struct Case {
    std::string code;
    std::vector<int> numbers;
    bool results = false;
  } cases[] = {
      {.code = "MsgReport(-153);", .numbers = {153}},
      {.code = "MsgReportStr2(bold ? -177 : -178, a, b);", .numbers = {177, 178}},
      {.code = "MsgReportStr(r.reformat == kReformatY ? -165 : -166, name);", .numbers = {165, 166}},
      {.code = "constexpr int kReformatY = 4; MsgReportStr(kMsgGone, x);\nconstexpr int kMsgGone = -612;",
       .numbers = {612}},
      {.code = "// MsgReport(-901);\nconst char* t = \"MsgReport(-902)\"; LogMsgReport(-903); x.MsgReport(-904);"
               "/* MsgReport(-905); */ auto r = R\"x(MsgReport(-906))x\";",
       .numbers = {}},
      {.code = "MsgReportInt(n, 5); MsgGetText(a ? b ? 1 : 2 : 3);", .numbers = {1, 2, 3}},
      {.code = "MsgReport(std::abs(-0x10)); MsgReport(kUnknown); MsgReport(-2.5);", .numbers = {}},
      {.code = "Report(-357, path); return 104; return 4; return 170 - kTransLogged; return 5 + 100;",
       .numbers = {357, 104, 170},
       .results = true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Program probe{"probe", {}, {"Report"}, cases[i].results};
    const Raised raised = ProgramSources(probe, {{"probe.cpp", cases[i].code}}).Numbers();
    std::set<int> got;
    for (const auto& [n, where] : raised) got.insert(n);
    EXPECT_EQ(got, std::set<int>(cases[i].numbers.begin(), cases[i].numbers.end())) << "case " << i;
  }
}

TEST_F(MessageNumbersTest, EveryRaisedNumberHasAShippedText) {
  for (const Program& p : Programs()) {
    const std::string iniPath = std::string(QV_BIN_DIR) + "/" + p.name + ".ini";
    ASSERT_TRUE(fs::exists(iniPath)) << iniPath;
    const std::string section = Read(iniPath);
    const ProgramSources sources = ProgramSources::FromTree(p);
    EXPECT_GT(sources.FileCount(), 20u) << p.name;
    const Raised raised = sources.Numbers();
    EXPECT_GT(raised.size(), 20u) << p.name;
    for (const auto& [number, where] : raised) {
      char buffer[245];
      bool found = false;
      const std::string key = "Msg" + std::to_string(number);
      ProfileLookupText(section, "Messages", key.c_str(), buffer, sizeof buffer, found);
      EXPECT_TRUE(found) << p.name << ": message " << number << " has no text; raised in " << *where.begin()
                         << (where.size() > 1 ? " and elsewhere" : "");
    }
  }
}

}  // namespace
