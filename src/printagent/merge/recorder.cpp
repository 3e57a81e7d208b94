/*
 * Extends the data stream of a job from two sides. RecordDataLine appends what it is given to a
 * temporary file kept in the job state. FileCommand splits its argument text into a name and
 * options, then either pushes a variable's text as input or resolves a file name and opens it as
 * data input. Both work on the shared Job() state and return 0 or a negative code.
 */
#include "printagent/merge/recorder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "printagent/merge/data_input.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/url_refs.h"
#include "printagent/merge/variables.h"
#include "runtime/ascii.h"
#include "runtime/fileutil.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/strutil.h"
#include "runtime/trusted.h"

namespace {

constexpr std::size_t kMaxFileName = 259;

struct FileArgs {
  std::string name;
  int skipLines = 0;
  int skipChars = 0;
  bool dictionary = false;
};

using ascii::IsBlank;

// Words of the text; a double quote starts or ends a run in which blanks belong to the word.
std::vector<std::string> QuotedWords(const std::string& t) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && IsBlank(t[i])) ++i;
    if (i >= t.size()) break;
    std::string w;
    bool quoted = false;
    // Quotes are dropped and need not stand at a word's edge: a"b c"d gives the one word ab cd. A
    // pair of quotes alone gives an empty word, and an unclosed quote runs to the end of the text.
    for (; i < t.size() && (quoted || !IsBlank(t[i])); ++i) {
      if (t[i] == '"') quoted = !quoted;
      else w += t[i];
    }
    out.push_back(std::move(w));
  }
  return out;
}

// A count written right behind an option word: decimal digits, at most 9 of them.
int CountAfter(const std::string& w, std::size_t at) {
  // Nine digits at most keep n within an int; without a digit the count is 0.
  int n = 0;
  for (std::size_t i = at; i < w.size() && i < at + 9 && w[i] >= '0' && w[i] <= '9'; ++i) n = n * 10 + (w[i] - '0');
  return n;
}

FileArgs ParseFileArgs(const std::string& text) {
  FileArgs a;
  const auto w = QuotedWords(text);
  if (w.empty()) return a;
  a.name = w[0];
  // The option names SKIPLINES and SKIPCHARS have nine letters, so the count starts at index 9:
  // SKIPLINES12 gives 12. Unknown words are ignored, and of a repeated count the last one holds.
  for (std::size_t i = 1; i < w.size(); ++i) {
    if (StrStartsNoCase(w[i], "SKIPLINES")) a.skipLines = CountAfter(w[i], 9);
    else if (StrStartsNoCase(w[i], "SKIPCHARS")) a.skipChars = CountAfter(w[i], 9);
    else if (StrEqualNoCase(w[i], "DICTIONARY")) a.dictionary = true;
  }
  return a;
}

int DictionaryInput(const FileArgs& a) {
  JobState& j = Job();
  int scope = kScopeGlobal;
  std::string var = a.name;
  const char mark = j.active.DictVarPrefixChar;
  // A prefix character of 0 switches scopes off, and the whole name is then a global variable.
  if (const std::size_t at = mark != 0 ? var.find(mark) : std::string::npos; at != std::string::npos) {
    const std::string scopeName = var.substr(0, at);
    scope = VarScopeFromName(scopeName.c_str());
    if (scope < 0) {
      MsgReportStr(-181, scopeName.c_str());
      return -181;
    }
    var.erase(0, at + 1);
  }
  std::string value;
  if (int r = GetVar(scope, var, value); r != 0) return r;
  std::size_t p = 0;
  // Each round moves p behind the next line feed: with "a\nb\nc" and two lines to skip, p goes
  // from 0 to 2 to 4 and leaves "c". Text that runs out of line feeds adds no input, which is no
  // error.
  for (int n = 0; n < a.skipLines; ++n) {
    const std::size_t lf = value.find('\n', p);
    if (lf == std::string::npos) return 0;
    p = lf + 1;
  }
  // p never exceeds the size, so the subtraction cannot wrap. Characters are counted from behind
  // the skipped lines, line feeds included.
  if (value.size() - p <= static_cast<std::size_t>(a.skipChars)) return 0;
  p += static_cast<std::size_t>(a.skipChars);
  return PushTextInput(a.name.c_str(), value.substr(p), j.active.fieldsymbolset);
}

// The path the data input will open for name (resolved as OpenDataInput resolves it), or
// none when the name cannot be resolved (reported).
OptText ResolveDataName(const std::string& name) {
  JobState& j = Job();
  if (!IsUnsetText(j.active.zDataFilePath)) return ResolveFileOrURL(name.c_str(), j.active.zDataFilePath->c_str());
  std::string resolved = name;
  if (PathFindLastSeparator(resolved) == std::string::npos && !IsUnsetText(j.maindatafile)) {
    const std::string dir = PathGetDirectory(*j.maindatafile);
    if (!dir.empty()) PathPrependDir(resolved, dir);
  }
  return resolved;
}

int FileInput(FileArgs& a) {
  JobState& j = Job();
  if (j.SecurityLevel & kSecurityNoDataFiles) {
    MsgReportStr(-259, "^FILE");
    return 0;
  }
  // The default extension has to be added before resolving, so that the trust check sees the full
  // file name.
  if (PathFindExtension(a.name) == std::string::npos) PathAddExtension(a.name, "dat");
  const OptText resolved = ResolveDataName(a.name);
  if (!resolved) return -10;
  // A file named by the data is read only from a trusted directory.
  if (!IsTrustedFile(*resolved)) {
    TrustedReportRefusal(*resolved, "^FILE");
    return 0;
  }
  return OpenDataInput(*resolved, a.skipLines, a.skipChars);
}

}  // namespace

int RecordDataLine(const char* text, const char* end) {
  JobState& j = Job();
  if (!j.copyspool) {
    const auto name = FileGetTempName("", "QVM");
    if (!name) {
      MsgReport(-18);
      return -18;
    }
    j.copySpoolName = *name;
    j.copyspool = port::File::Open(*name, "w+");
    if (!j.copyspool) {
      MsgReport(-18);
      return -18;
    }
  }
  // A null pointer counts as empty text. When only the second write fails, the text is already in
  // the file without its end.
  const std::size_t nt = text != nullptr ? std::strlen(text) : 0;
  const std::size_t ne = end != nullptr ? std::strlen(end) : 0;
  if (std::fwrite(text, 1, nt, j.copyspool.get()) != nt || std::fwrite(end, 1, ne, j.copyspool.get()) != ne) {
    MsgReport(-19);
    return -19;
  }
  return 0;
}

int FileCommand(const char* text) {
  if (text == nullptr || *text == '\0') return -99;
  FileArgs a = ParseFileArgs(text);
  if (a.name.empty()) return -99;
  // The limit applies to the name as typed, before an extension or directory is added, and to
  // variable names as well.
  if (a.name.size() > kMaxFileName) {
    MsgReportStr(-10, a.name.c_str());
    return -10;
  }
  return a.dictionary ? DictionaryInput(a) : FileInput(a);
}
