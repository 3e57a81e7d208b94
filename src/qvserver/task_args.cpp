/*
 * Turns parameter texts into argument vectors, and a vector back into one command line.
 * SubstituteArgs and BuildTaskArgs split the text first, then pass each word through
 * SubstituteParams, which reports whether the result starts with an inserted value. Only then is
 * IsForbiddenOutsideArg asked, so the same start written literally in the text is accepted. On an
 * error the caller must look at the error field, since args may already hold earlier words.
 */
#include "qvserver/task_args.h"

#include "qvserver/server_state.h"
#include "runtime/cmdline.h"
#include "runtime/nvlist.h"
#include "runtime/strutil.h"

namespace {

// Any other character, such as a slash or a second at sign, counts as part of the name and is
// looked up with it.
bool EndsName(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '.' || c == '('; }

// Compared with the words of the split text, before a list is expanded, so the finished vector may
// be longer.
constexpr std::size_t kMaxArgs = 1024;

}  // namespace

std::string SubstituteParams(const std::string& text, bool allowGetProfile, bool* firstInserted) {
  std::string out;
  if (firstInserted) *firstInserted = false;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '@') {
      out += text[i++];
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && !EndsName(text[end])) ++end;
    std::string name = text.substr(i, end - i);
    if (StrEqualNoCase(name, "@getprofile")) {
      // Without a closing parenthesis the call takes the rest of the text.
      std::size_t close = text.find(')', end);
      std::size_t stop = close == std::string::npos ? text.size() : close + 1;
      if (allowGetProfile) {
        if (auto v = MsgSubstitute(text.substr(i, stop - i))) {
          if (out.empty() && firstInserted) *firstInserted = true;
          out += *v;
        }
      } else {
        out += text.substr(i, stop - i);  // left as written
      }
      i = stop;
      continue;
    }
    const char* v = NVListGet(nullptr, name);
    if (!v) {
      out += name;
      i = end;
      continue;
    }
    // An empty value does not count as a start: with @A empty and @B set to x, "@A.@B" gives x and
    // the flag is set by @B.
    if (out.empty() && firstInserted && *v) *firstInserted = true;
    out += v;
    i = end;
    // With @Name set to inv, "@Name.dat" gives invdat and "@Name..dat" gives inv.dat. An unknown
    // name keeps its dot.
    if (i < text.size() && text[i] == '.') ++i;  // the dot after a name goes with it
  }
  return out;
}

bool IsForbiddenOutsideArg(const std::string& arg) {
  if (!arg.empty() && arg[0] == '@') return true;
  // A dash and three letters are the least that can match; whatever follows is ignored, so
  // -AIIx.ini is caught too.
  if (arg.size() >= 4 && arg[0] == '-') {
    std::string head = arg.substr(1, 3);
    return StrEqualNoCase(head, "aii") || StrEqualNoCase(head, "all") || StrEqualNoCase(head, "arx");
  }
  return false;
}

TaskArgs SubstituteArgs(const std::string& raw, bool allowGetProfile) {
  TaskArgs out;
  std::vector<std::string> words;
  if (CmdLineTokenize(raw, words) != 0 || words.size() > kMaxArgs) {
    out.error = "parameters cannot be split";
    return out;
  }
  for (const std::string& w : words) {
    bool inserted = false;
    std::string a = SubstituteParams(w, allowGetProfile, &inserted);
    if (inserted && IsForbiddenOutsideArg(a)) {
      out.error = "a substituted value would name a file of the task: " + a;
      return out;
    }
    // A word whose values are all empty vanishes instead of leaving an empty argument.
    if (!a.empty()) out.args.push_back(std::move(a));
  }
  return out;
}

TaskArgs BuildTaskArgs(const std::string& rawTaskParms, const std::vector<std::string>& otherJobTokens,
                       const std::vector<std::string>& printDirectorParms) {
  TaskArgs out;
  std::vector<std::string> words;
  if (CmdLineTokenize(rawTaskParms, words) != 0 || words.size() > kMaxArgs) {
    out.error = "task parameters cannot be split";
    return out;
  }
  for (const std::string& w : words) {
    // The form with a dot is accepted because a dot ends a name elsewhere too.
    if (StrEqualNoCase(w, "@OtherJobTokens") || StrEqualNoCase(w, "@OtherJobTokens.")) {
      out.args.insert(out.args.end(), otherJobTokens.begin(), otherJobTokens.end());
      continue;
    }
    if (StrEqualNoCase(w, "@PrintDirectorParms") || StrEqualNoCase(w, "@PrintDirectorParms.")) {
      out.args.insert(out.args.end(), printDirectorParms.begin(), printDirectorParms.end());
      continue;
    }
    bool inserted = false;
    std::string a = SubstituteParams(w, true, &inserted);
    if (inserted && IsForbiddenOutsideArg(a)) {
      out.error = "a substituted value would name a file of the task: " + a;
      return out;
    }
    if (!a.empty()) out.args.push_back(std::move(a));
  }
  return out;
}

std::string JoinCommandLine(const std::vector<std::string>& argv, std::string& error) {
  std::string line;
  for (const std::string& a : argv) {
    if (!line.empty()) line += ' ';
    // An empty argument counts as plain and adds no characters, so the comparison at the end
    // decides about it.
    bool plain = a.find_first_of(" \t\n\r\v\f\"'") == std::string::npos;
    if (plain) {
      line += a;
    } else if (a.find('"') == std::string::npos) {
      line += '"' + a + '"';
    } else if (a.find('\'') == std::string::npos) {
      line += '\'' + a + '\'';
    } else {
      error = "an argument holds both kinds of quote: " + a;
      return {};
    }
  }
  // The runner splits the line again: only a line that splits back into this very vector
  // may be handed over (doubled quotes, for one, would not survive).
  std::vector<std::string> check;
  if (CmdLineTokenize(line, check) != 0 || check != argv) {
    error = "the arguments cannot be passed to the task unchanged";
    return {};
  }
  return line;
}
