// The longer handlers of the command interpreter: ^prefix, ^define, ^undefine, ^inline,
// ^group, ^shell, ^passthru and ^currency.
#include <cstring>
#include <optional>
#include <vector>

#include "port/file.h"
#include "printagent/merge/commands.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/format_stack.h"
#include "printagent/merge/groups_events.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/option_parsers.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/merge/variables.h"
#include "runtime/log.h"
#include "runtime/strutil.h"
#include "runtime/symset.h"
#include "runtime/task.h"
#include "runtime/trusted.h"

namespace {

// Serves both forms of ^passthru: the size of a read when a file is copied, and the length at
// which collected raw lines are written out.
constexpr std::size_t kPassthruBlock = 256;
constexpr std::size_t kMaxCurrencyValue = 63;

// Gives s.size() when only blanks are left, and an i already past the end comes back unchanged, so
// callers compare the result with the size before indexing.
std::size_t SkipBlanks(const std::string& s, std::size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return i;
}

// The character after a ^prefix keyword; none is refused (RefuseSwitch, whose result goes
// to refused).
bool PrefixAfter(const std::string& a, std::size_t keyword, char& out, int& refused) {
  const std::size_t i = SkipBlanks(a, keyword);
  if (i >= a.size()) {
    // refused may still be 0 here, since RefuseSwitch gives 0 outside a translation. The false
    // result is what keeps the caller from storing a character.
    refused = RefuseSwitch(-105);
    return false;
  }
  out = a[i];
  return true;
}

// Splits a variable name at the scope separator: scope and name. -181 for an unknown
// scope (reported).
int ScopeAndName(std::string& name, int& scope) {
  scope = kScopeUser;
  if (auto s = SplitScopeName(name)) {
    scope = VarScopeFromName(s->c_str());
    if (scope < 0) {
      MsgReportStr(-181, s->c_str());
      return -181;
    }
  }
  return 0;
}

std::size_t FirstSpace(const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (IsSpaceChar(static_cast<unsigned char>(s[i]))) return i;
  return s.size();
}

}  // namespace

int HatPrefix(const std::string& a) {
  JobState& j = Job();
  // The field and prefix characters must differ, or a record's first character could not tell one
  // from the other; ^newfield makes the same test from its side.
  if (a.empty() || a[0] == j.active.fieldchar) return RefuseSwitch(-105);
  char c = 0;
  int refused = 0;
  // Only the start of the argument is matched: for "INLINE ~" the search begins at offset 6, skips
  // the blank and takes the '~' at 7. The active and the command layer are both set, so that the
  // change outlives the next form start.
  if (StrStartsNoCase(a, "INLINE")) {
    if (PrefixAfter(a, 6, c, refused)) j.active.ITCPrefixChar = j.command.ITCPrefixChar = c;
  } else if (StrStartsNoCase(a, "VARSUB")) {
    if (PrefixAfter(a, 6, c, refused)) j.active.VarPrefixChar = j.command.VarPrefixChar = c;
  } else if (StrStartsNoCase(a, "DICTVAR")) {
    if (PrefixAfter(a, 7, c, refused)) j.active.DictVarPrefixChar = j.command.DictVarPrefixChar = c;
  } else {
    j.active.prefixchar = j.command.prefixchar = a[0];
  }
  return refused;
}

// The argument arrives unsubstituted, because FlagsOfCode gives these codes no substitution: name
// and value are separated first and then substituted one by one.
int HatDefine(int code, const std::string& argument) {
  JobState& j = Job();
  if (int r = FlushPendingField(); r < 0) return r;
  std::string a = argument;
  bool resolve = code == kCmdDefineResolve;
  if (code == kCmdDefine && StrStartsNoCase(a, "RESOLVE ")) {
    resolve = true;
    a.erase(0, 8);
  }
  // Cutting before substitution means that a blank inside a substituted name cannot move the
  // border between name and value. "NAME  a b " gives cut 4, a value from offset 6, and "a b" once
  // the trailing space is dropped.
  const std::size_t cut = FirstSpace(a);
  TextHolder name = a.substr(0, cut);
  std::string value = cut < a.size() ? a.substr(SkipBlanks(a, cut)) : std::string();
  while (!value.empty() && IsSpaceChar(static_cast<unsigned char>(value.back()))) value.pop_back();

  if (int r = SubstituteVars(name); r != 0) return r;
  int scope = kScopeUser;
  if (int r = ScopeAndName(*name, scope); r != 0) return r;
  if (scope == kScopeEnv || scope == kScopeDocVar || scope == kScopeD) {
    MsgReportStr(-180, name->c_str());
    return -180;
  }
  // This switch, set by the VARSUB and NOVARSUB words of ^inline, governs the value here; the name
  // has been substituted regardless.
  if (j.active.VariableSubstAllowed == 1) {
    TextHolder v = value;
    if (int r = SubstituteVars(v); r != 0) return r;
    value = std::move(*v);
  }
  const int r = SetVar(scope, *name, value.c_str());
  // Only -4 is passed on as a status. Any other failure is reported and gives 0, with defining
  // still 0 as DispatchCommand left it.
  if (r == -4) {
    MsgReport(-4);
    return -4;
  }
  if (r != 0) {
    MsgReportStr(-189, name->c_str());
    return 0;
  }
  // Set only after the variable is stored. DispatchCommand resets all three before it runs the
  // next command, so they describe this definition until then.
  j.defining = 1;
  j.definescope = scope;
  j.defineresolve = resolve ? 1 : 0;
  return 0;
}

int HatUndefine(const std::string& argument) {
  if (int r = FlushPendingField(); r < 0) return r;
  TextHolder name = argument.substr(0, FirstSpace(argument));
  if (int r = SubstituteVars(name); r != 0) return r;
  // The scope is split off this copy, so that messages -180 can still show the name as it was
  // given.
  std::string n = *name;
  const std::optional<std::string> scopeName = SplitScopeName(n);
  int scope = kScopeUser;
  if (scopeName) {
    scope = VarScopeFromName(scopeName->c_str());
    if (scope < 0) {
      MsgReportStr(-181, scopeName->c_str());
      return -181;
    }
  } else if (const int whole = VarScopeFromName(n.c_str()); whole >= 0 && !n.empty()) {
    // A scope name alone clears the scope.
    scope = whole;
    n.clear();
    if (scope == kScopeEnv || scope == kScopeDocVar) {
      MsgReportStr(-180, name->c_str());
      return -180;
    }
    return ClearVarScope(scope) == 0 ? 0 : -99;
  }
  if (scope == kScopeEnv || scope == kScopeDocVar) {
    MsgReportStr(-180, name->c_str());
    return -180;
  }
  // A scope given with the separator but no name after it clears the whole scope, as the bare
  // scope name does above.
  if (scopeName && n.empty()) return ClearVarScope(scope) == 0 ? 0 : -99;
  const int r = SetVar(scope, n, nullptr);
  if (r == -4) {
    MsgReport(-4);
    return -4;
  }
  if (r != 0) MsgReportStr(-189, n.c_str());
  // SetVar keeps the name with no value; the entry goes with its scope.
  return 0;
}

int HatInline(const std::string& a) {
  JobState& j = Job();
  bool fixed = false, variable = false;
  // Starts from the present state, so a command without an ON or OFF word leaves in-line
  // formatting as it is.
  bool on = j.active.ITCReformat == 1;
  bool onChanged = false;
  std::size_t pos = 0;
  std::string w;
  while (StrNextToken(a, pos, w)) {
    if (StrStartsNoCase(w, "FIXED")) {
      fixed = true;
    } else if (StrStartsNoCase(w, "FRESET")) {
      j.active.ITCNewFieldReset = j.command.ITCNewFieldReset = 1;
    } else if (StrStartsNoCase(w, "NOVARSUB")) {
      j.active.VariableSubstAllowed = j.command.VariableSubstAllowed = 0;
    } else if (StrStartsNoCase(w, "NOFRESET")) {
      j.active.ITCNewFieldReset = j.command.ITCNewFieldReset = 0;
    } else if (w[0] == 'O' || w[0] == 'o') {
      // The second letter decides: "ON" switches on, while "OFF" or a lone "O" switches off. With
      // several such words the last one wins.
      on = w.size() > 1 && (w[1] == 'N' || w[1] == 'n');
      onChanged = true;
    } else if (StrStartsNoCase(w, "VARSUB")) {
      j.active.VariableSubstAllowed = j.command.VariableSubstAllowed = 1;
    } else if (StrStartsNoCase(w, "VARIABLE")) {
      variable = true;
    } else {
      MsgReportStr(-187, w.c_str());
    }
  }
  // FIXED with VARIABLE selects mode 2, FIXED alone 0, VARIABLE alone 1. With neither, an explicit
  // ON goes back to 0, and otherwise the mode is left alone.
  if (fixed) SetVariableLeadingMode(variable ? 2 : 0);
  else if (variable) SetVariableLeadingMode(1);
  else if (on && onChanged) SetVariableLeadingMode(0);
  j.active.ITCReformat = j.command.ITCReformat = on ? 1 : 0;
  if (on) FormSteps().ResetITCFormatting();
  return 0;
}

int HatGroup(const std::string& a) {
  JobState& j = Job();
  if (a.size() >= 2 && (a[0] == 'G' || a[0] == 'g') && a[1] == '_' && VarScopeCount(kScopeGroup) < 2) {
    const std::string rest = a.substr(2);
    bool asPage = false;
    // After ^form or ^page the first "G_" group only uses up the flag and goes on to GroupCommand.
    // Without that, the group could begin a second page for the one just asked for.
    if (PageCommandFlag()) {
      SetPageCommandFlag(false);
    } else if (j.Group53Compatability) {
      asPage = true;
    } else {
      asPage = FindFormPageByName(rest.c_str()) > 0;
    }
    if (asPage) {
      int r = FormSteps().DoPageCommand(kCmdPage, rest.c_str(), 1);
      // Follows the same two steps as ^page in RunAction, where any nonzero page result, positive
      // ones included, ends the command. The flag is not set here, so the next "G_" group can
      // begin a page again.
      if (r == 0) r = FormSteps().FieldSeqCommand(kCmdPage, rest.c_str());
      return r;
    }
  }
  return GroupCommand(a.c_str() + SkipBlanks(a, 0));
}

int HatShell(const std::string& a) {
  if (Job().SecurityLevel & kSecurityNoShell) {
    MsgReportStr(-259, a.c_str());
    return 0;
  }
  MsgReportStr(-400, ("Spawning '" + a + "'").c_str());
  int status = 0;
  std::optional<std::string> message;
  TaskRun(a, status, message);
  // A failing command is reported but does not end the job.
  if (status != 0) MsgReportStrInt(-260, a.c_str(), status);
  return 0;
}

int HatPassthru(const char* argument) {
  const std::string name = argument != nullptr ? argument : "";
  if (!name.empty()) {
    // A file named by the data is copied only from a trusted directory.
    if (!IsTrustedFile(name)) {
      TrustedReportRefusal(name, "^PASSTHRU");
      return 0;
    }
    port::File f = port::File::Open(name, "r");
    if (!f) {
      MsgReportStr(-154, name.c_str());
      return 0;
    }
    char block[kPassthruBlock];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f.get())) > 0)
      if (int r = WriteOutput(block, n); r < 0) return r;
    return 0;
  }
  // The raw lines that follow, without their line ends, up to a line that begins with
  // the prefix character.
  const char prefix = Job().active.prefixchar;
  std::string block;
  bool lineStart = true;
  for (;;) {
    const int c = DataGetChar();
    if (c == -1) break;
    // The cast keeps a prefix above 127 from comparing as a negative number where char is signed.
    // The character is put back so that the next record is read as a command.
    if (lineStart && c == static_cast<unsigned char>(prefix)) {
      DataUngetChar();
      break;
    }
    if (c == '\n') {
      lineStart = true;
      if (!block.empty() && block.back() == '\r') block.pop_back();
      continue;
    }
    lineStart = false;
    block.push_back(static_cast<char>(c));
    if (block.size() >= kPassthruBlock) {
      // Keep a CR back: it may belong to the CR LF that follows.
      const bool cr = block.back() == '\r';
      if (cr) block.pop_back();
      if (int r = WriteOutput(block.data(), block.size()); r < 0) return r;
      // With a CR as the 256th byte, 255 bytes are written and the block restarts with that CR. If
      // an LF follows, the CR is dropped as part of the line end; otherwise it goes out as data.
      block.assign(cr ? 1 : 0, '\r');
    }
  }
  if (!block.empty())
    if (int r = WriteOutput(block.data(), block.size()); r < 0) return r;
  return 0;
}

int HatCurrency(const char* argument) {
  const std::string a = argument != nullptr ? argument : "";
  if (a.empty()) {
    MsgReport(-249);
    return 0;
  }
  // Only the active layer is changed, so these settings last until the effective options are
  // rebuilt.
  CurrencySettings& c = Job().active.currency;
  std::size_t start = 0;
  // The last item sets start to size + 1, which ends the loop. A trailing blank gives one more
  // pass, with start equal to size and an empty item that is skipped.
  while (start <= a.size()) {
    std::size_t end = a.find(' ', start);
    if (end == std::string::npos) end = a.size();
    const std::string item = a.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    // An item without '=' stops the command, though settings made by earlier items stay; an
    // unknown key is only reported and the next item is read.
    if (eq == std::string::npos) {
      MsgReportStr(-251, item.c_str());
      return 0;
    }
    const std::string key = item.substr(0, eq);
    std::string value = item.substr(eq + 1, kMaxCurrencyValue);
    // Items are split at blanks, so a blank cannot be typed as a value; "COMMA=" stands for one.
    if (value.empty()) value.assign(1, ' ');
    // Decoding follows the split, so a blank made by an escape stays in the value. The limit of 63
    // applies to the text before decoding, those of 15 and 31 to the result.
    DecodeEscapes(value);
    auto cut = [&](std::size_t max) { return value.substr(0, max); };
    if (StrEqualNoCase(key, "COMMA")) c.thousandsSeparator = cut(15);
    else if (StrEqualNoCase(key, "DECIMAL")) c.decimalPoint = cut(15);
    else if (StrEqualNoCase(key, "CREDIT")) c.credit = cut(15);
    else if (StrEqualNoCase(key, "DEBIT")) c.debit = cut(15);
    else if (StrEqualNoCase(key, "SYMBOL")) c.symbol = cut(31);
    else if (StrEqualNoCase(key, "PARENTHESIS")) c.parentheses = cut(31);
    else if (StrEqualNoCase(key, "LOCATION")) {
      if (StrEqualNoCase(value, "LEFT")) c.symbolPosition = 0;
      else if (StrEqualNoCase(value, "RIGHT")) c.symbolPosition = 1;
      else MsgReportStr(-252, value.c_str());
    } else if (StrEqualNoCase(key, "INCOMMA")) {
      c.inputThousandsSeparator = StrEqualNoCase(value, "DEFAULT") ? "" : cut(15);
    } else if (StrEqualNoCase(key, "INDECIMAL")) {
      c.inputDecimalPoint = StrEqualNoCase(value, "DEFAULT") ? "" : cut(15);
    } else {
      MsgReportStr(-250, item.c_str());
    }
  }
  return 0;
}
