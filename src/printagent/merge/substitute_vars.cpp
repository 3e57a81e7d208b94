/*
 * Replaces the references in a text by their values, working on a copy that is handed back only
 * after a complete scan. SubstituteVarsEx filters out the cheap cases and prepares the shared
 * state: the settings, kept until they are reset, and the stack of open expansions, emptied before
 * a scan. SubstituteReferences then walks from the last byte to the first and gets each value from
 * ExpressionValue or GetVar. The stack records which variables' values the scan may still be
 * inside, which stops a variable from expanding into itself.
 */
#include "printagent/merge/substitute_vars.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/nocase.h"
#include "printagent/merge/option_parsers.h"
#include "printagent/merge/variables.h"
#include "runtime/expr.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/symset.h"

namespace {

constexpr const char* kDefaultDelimiters = ",;+-/*()<>{}~|\\'`\"^@";
constexpr std::size_t kMaxConfiguredDelimiters = 43;
constexpr int kMaxPrecision = 64;
constexpr std::size_t kNumberBuffer = 512;  // %.64f of the largest double fits
constexpr std::size_t kMaxTraceText = 511;

// One variable whose value is being scanned. level is the index of the prefix of its reference,
// which is also where the inserted value starts.
struct ExpansionFrame {
  std::size_t level;
  int scope;
  std::string name;
};

struct SubstitutionSettings {
  bool loaded = false;
  std::string configured;  // [Special] SubstitutionDelimiters
  char calcDot = 'c';
};

SubstitutionSettings g_settings;
std::vector<ExpansionFrame> g_frames;

// Reads the profile once and keeps the answers, so a changed entry takes effect only after
// ResetSubstitutionSettings. It has to run before Delimiters and FormatNumber, which read
// g_settings directly.
void LoadSettings() {
  if (g_settings.loaded) return;
  g_settings.configured = ProfileGetString("Special", "SubstitutionDelimiters", kDefaultDelimiters, 64);
  if (g_settings.configured.size() > kMaxConfiguredDelimiters) g_settings.configured.resize(kMaxConfiguredDelimiters);
  const std::string dot = ProfileGetString("Special", "CalcDot", "c");
  g_settings.calcDot = dot.empty() ? 'c' : dot[0];
  g_settings.loaded = true;
}

// The 256 flags of the delimiter set for this substitution.
std::vector<bool> Delimiters(const MergeOptions& a) {
  std::vector<bool> d(256, false);
  auto set = [&](char c) { d[static_cast<unsigned char>(c)] = true; };
  if (a.ITCPrefixChar != 0) set(a.ITCPrefixChar);
  for (char c : std::string(" \t\n.")) set(c);
  for (char c : g_settings.configured) set(c);
  // Cleared after the configured set is applied, so configuring "_" or "$" as a delimiter has no
  // effect. A NUL byte, set last, ends a name too.
  for (char c : {a.DictVarPrefixChar, a.EventNamePrefixChar, '_', '$'})
    if (c != 0) d[static_cast<unsigned char>(c)] = false;
  d[0] = true;
  return d;
}

std::string FieldNameForMessage() {
  const CurrentFieldInfo f = FormSteps().CurrentField();
  return f.exists && !f.name.empty() ? f.name : "?";
}

std::string ShortExpression(const std::string& e) { return e.size() > 49 ? e.substr(0, 47) + "..." : e; }

// A negative precision means none was given: four decimals are printed, then trailing zeros and a
// bare point go, so 2.5 passes through "2.5000" to "2.5" and 3 becomes "3". A given precision
// keeps its zeros: 2.5 with 2 gives "2.50".
std::string FormatNumber(double n, int precision) {
  char buf[kNumberBuffer];
  std::string s;
  if (precision < 0) {
    std::snprintf(buf, sizeof buf, "%.4f", n);
    s = buf;
    if (s.find('.') != std::string::npos) {
      while (!s.empty() && s.back() == '0') s.pop_back();
      if (!s.empty() && s.back() == '.') s.pop_back();
    }
  } else {
    std::snprintf(buf, sizeof buf, "%.*f", precision > kMaxPrecision ? kMaxPrecision : precision, n);
    s = buf;
  }
  // The decimal mark goes in last because the trimming above looks for ".". A result of precision
  // 0 has no point to replace; with calcDot ',' the number 1234.5 becomes "1234,5".
  const std::size_t dot = s.find('.');
  if (dot != std::string::npos) {
    const MergeOptions& a = Job().active;
    std::string mark;
    switch (g_settings.calcDot) {
      case ',': mark = ","; break;
      case '.': mark = "."; break;
      case 'i': mark = a.currency.inputDecimalPoint; break;
      default: mark = a.currency.decimalPoint; break;
    }
    s.replace(dot, 1, TranslateEscapedText(mark, 16));
  }
  return s;
}

// Evaluates the expression of "@(" at prefix; end receives the index of its ")". 0 and
// the value, or 1 when the reference stays as it is.
int ExpressionValue(const std::string& text, std::size_t prefix, bool quiet, std::size_t& end, std::string& value) {
  // The "(" at prefix + 1 is already counted. In "@((1+2)*3)" with prefix 0, depth rises to 2 at
  // index 2, falls to 1 at 6 and to 0 at 9, so end is 9 and expr is "(1+2)*3".
  int depth = 1;
  std::size_t i = prefix + 2;
  for (; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) break;
  }
  if (i >= text.size()) {
    if (!quiet) MsgReportStr(-417, text.c_str() + prefix);
    return 1;
  }
  end = i;
  std::string expr = text.substr(prefix + 2, i - prefix - 2);
  int precision = -1;
  if (!expr.empty() && expr[0] == '[') {
    const std::size_t close = expr.find(']');
    if (close == std::string::npos) {
      if (!quiet) MsgReportStr(-418, expr.c_str());
      return 1;
    }
    // "[2]1.5" gives precision 2 and leaves "1.5" to parse. Brackets without a number read as 0,
    // which prints no decimals.
    precision = static_cast<int>(std::strtol(expr.c_str() + 1, nullptr, 10));
    expr.erase(0, close + 1);
  }
  if (int e = ExprParse(expr.c_str()); e != 0) {
    if (!quiet) MsgReportStr2(ExprCompileMessage(e), FieldNameForMessage().c_str(), ShortExpression(expr).c_str());
    return 1;
  }
  double number = 0;
  std::string_view textResult;
  // ExprEvaluate is given no expression: it works on what the ExprParse call above left, so
  // nothing may parse another expression in between.
  const int r = ExprEvaluate(number, textResult);
  if (r != kExprResultNumber && r != kExprResultText) {
    if (!quiet) MsgReportStr2(ExprEvaluateMessage(r), FieldNameForMessage().c_str(), ShortExpression(expr).c_str());
    return 1;
  }
  // A text result is only a view and is copied here; the precision applies to numbers alone.
  value = r == kExprResultText ? std::string(textResult) : FormatNumber(number, precision);
  return 0;
}

void TraceSubstitution(int count, const std::string& text) {
  char buf[kMaxTraceText + 32];
  std::snprintf(buf, sizeof buf, "MACRO_%2.2d. [%.511s]", count, text.c_str());
  MsgReportStr(-700, buf);
}

}  // namespace

int PushExpansionFrame(std::size_t level, int scope, const char* name) {
  for (const ExpansionFrame& f : g_frames)
    if (f.scope == scope && CompareNoCase(f.name, name) == 0) return -207;
  g_frames.push_back({level, scope, name});
  return 0;
}

// Called with the index the scan stands on: expansions that start there or further right are
// finished, because the scan moves left.
void PopExpansionFrames(std::size_t level) {
  while (!g_frames.empty() && g_frames.back().level >= level) g_frames.pop_back();
}

void ResetSubstitutionSettings() { g_settings = SubstitutionSettings{}; }

namespace {

// Variables expanded inside one another at most this deep: a longer chain is left as
// written (message -428).
constexpr std::size_t kMaxExpansionDepth = 16;

// Where the characters of text start in the multi-byte symbol set.
std::vector<bool> CharStarts(const std::string& text, int set) {
  std::vector<bool> starts(text.size() + 1, false);
  for (std::size_t i = 0; i < text.size();) {
    starts[i] = true;
    // A length of 0 still advances one byte, so the loop ends.
    std::size_t n = SymSetNextChar(std::string_view(text).substr(i), set);
    i += n == 0 ? 1 : n;
  }
  return starts;
}

// The substitution of a text that holds the prefix somewhere. Out of line, so that the
// texts without one, most of them, do not pay for this frame.
[[gnu::noinline]] int SubstituteReferences(TextHolder& holder, bool quiet, bool keep, char prefix) {
  const MergeOptions& a = Job().active;
  std::string text = *holder;
  const std::vector<bool> delim = Delimiters(a);

  // In a multi-byte field set a prefix byte counts only where a character starts.
  const bool multiByte = a.fieldsymbolset >= 0 && SymSetIsMultiByte(a.fieldsymbolset);
  std::vector<bool> charStart;
  if (multiByte) charStart = CharStarts(text, a.fieldsymbolset);

  bool changed = false;
  int count = 0;
  // A replacement at pos changes nothing to its left, so the indices still to be visited, and
  // their charStart flags, stay valid.
  for (std::size_t pos = text.size(); pos-- > 0;) {
    if (text[pos] != prefix || (!charStart.empty() && !charStart[pos])) {
      PopExpansionFrames(pos);
      continue;
    }
    if (a.verbose < 0) TraceSubstitution(++count, text.substr(0, kMaxTraceText));
    std::size_t end = pos + 1;  // one past the reference
    std::string value;
    bool rescan = false;  // a variable's value: its references are expanded in turn
    if (pos + 1 < text.size() && text[pos + 1] == '(') {
      std::size_t close = 0;
      // keep has no say here: a failed expression stays as written even when unresolved names are
      // dropped.
      if (ExpressionValue(text, pos, quiet, close, value) != 0) {
        PopExpansionFrames(pos);
        continue;
      }
      end = close + 1;
    } else {
      while (end < text.size() && !delim[static_cast<unsigned char>(text[end])]) ++end;
      std::string name = text.substr(pos + 1, end - pos - 1);
      int scope = kScopeGlobal;
      bool resolved = true;
      if (auto scopeName = SplitScopeName(name)) {
        scope = VarScopeFromName(scopeName->c_str());
        if (scope < 0) {
          if (!quiet) MsgReportStr(-181, scopeName->c_str());
          resolved = false;
        }
      }
      if (resolved && !name.empty()) {
        // The depth and self-reference messages come even when quiet is set, and the reference
        // then stays whatever keep says.
        if (g_frames.size() >= kMaxExpansionDepth) {
          MsgReportStr2(-428, name.c_str(), std::to_string(kMaxExpansionDepth).c_str());
          PopExpansionFrames(pos);
          continue;
        }
        if (int r = PushExpansionFrame(pos, scope, name.c_str()); r == -207) {
          MsgReportStr(-207, name.c_str());
          PopExpansionFrames(pos);
          continue;
        }
        if (GetVar(scope, name, value) != 0) {
          if (!quiet) MsgReportStr(-179, name.c_str());
          resolved = false;
        }
        // @At. gives the prefix itself, which is not read again.
        rescan = resolved && !(value.size() == 1 && value[0] == prefix && CompareNoCase(name, "At") == 0);
      }
      if (!resolved) {
        if (keep) {
          PopExpansionFrames(pos);
          continue;
        }
        value.clear();
      }
    }
    if (end < text.size() && text[end] == '.') ++end;
    // On this failure holder still has the text it came with, since only the copy was changed.
    if (text.size() - (end - pos) + value.size() > kMaxSubstitutedText) {
      MsgReportInt(kSubstitutionTooLong, static_cast<int>(kMaxSubstitutedText));
      return kSubstitutionTooLong;
    }
    text.replace(pos, end - pos, value);
    changed = true;
    // The scan goes on at the last byte of a variable's value; the frames keep a variable
    // from expanding into itself.
    if (rescan) {
      // With a = "@b." and b = "7", the text "x@a." becomes "x@b." at pos 1; pos moves to 4 and
      // the loop resumes at 3. At 1 the new "@" is expanded, giving "x7", and the "7" then closes
      // both frames, each of level 1.
      pos += value.size();
      if (multiByte) charStart = CharStarts(text, a.fieldsymbolset);
    }
  }
  if (a.verbose < 0 && count > 0) TraceSubstitution(count + 1, text.substr(0, kMaxTraceText));
  if (changed) holder = std::move(text);
  return 0;
}

}  // namespace

int SubstituteVarsEx(TextHolder& holder, bool quiet, bool keep) {
  const MergeOptions& a = Job().active;
  if (a.VariableSubstAllowed == 0) return 0;
  // Frames can be left over from a scan that failed or ended at index 0. They are shared state, so
  // a call made during another substitution would wipe the guard of the outer one.
  g_frames.clear();
  LoadSettings();
  const char prefix = a.VarPrefixChar != 0 ? a.VarPrefixChar : '@';
  // Most texts have no reference: they are not copied.
  if (!holder || holder->find(prefix) == std::string::npos) return 0;
  return SubstituteReferences(holder, quiet, keep, prefix);
}

int SubstituteVars(TextHolder& holder) { return SubstituteVarsEx(holder, false, true); }
int SubstituteVarsQuiet(TextHolder& holder) { return SubstituteVarsEx(holder, true, false); }
int SubstituteVarsQuietKeep(TextHolder& holder) { return SubstituteVarsEx(holder, true, true); }
