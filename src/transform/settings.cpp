// The agent's settings and command line.
//
//   option  value                 effect                                 error
//   -asl    1 or 2 digits         lines skipped at the input's start     103
//   -i      1 to 6 digits         record size (the line buffer)          204
//   -afp    directory             form path (at most 255 kept)
//   -ass    number                the input's symbol set
//   -j      "", ON/YES, OFF/NO    the banner (an empty value: off)       259
//   -amso   number n              sequence digits = digits of n (0: 3)
// A length error of -asl or -i, a bad -j and a fourth name end the scan at once (101 for
// the name); the other errors are remembered and the scan goes on.
#include <cstdlib>
#include <cstring>

#include "runtime/expr.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"
#include "transform/agent.h"

namespace {

char SpecialChar(const char* key, const char* def) {
  char buffer[3] = {};
  ProfileGetString("Special", key, def, buffer, sizeof buffer);
  return buffer[0];
}

bool AllDigits(std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; }

int DigitCount(long long n) {
  if (n < 0) n = -n;
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

}  // namespace

int TransReadSettings(TransContext& c) {
  c.symbolSet = ProfileGetInt("Options", "SymbolSet", 2);
  c.skipLines = ProfileGetInt("Options", "SkipLines", 0);
  c.recordSize = ProfileGetInt("Options", "MaxRecordSize", 4096);
  c.formPath = ProfileGetString("Paths", "FormPath", "", 256);
  c.defaultSection = ProfileGetString("Options", "DefaultSectionId", "*", 55);
  c.lookAhead = ProfileGetInt("Options", "MaxLookAhead", 20);
  if (c.lookAhead < 1) return 212;
  const std::string forAll = ProfileGetString("Options", "ForAll", "False");
  c.forAll = StrEqualNoCase(forAll, "True") || StrEqualNoCase(forAll, "Yes");
  const std::string banner = ProfileGetString("Options", "Banner", "True");
  c.banner = !(StrEqualNoCase(banner, "Off") || StrEqualNoCase(banner, "No"));
  c.sequenceDigits = DigitCount(ProfileGetInt("Options", "MaxSortOrderSize", 999));
  c.translationTable = ProfileGetString("Special", "TranslationTable", "", 200);
  c.iniFile = ProfileGetFileName();
  return 0;
}

int TransReadSpecial(TransContext& c) {
  TransSpecialChars& s = c.special;
  s.argumentPrefix = SpecialChar("ArgumentPrefixChar", "(");
  s.argumentPostfix = SpecialChar("ArgumentPostfixChar", ")");
  s.currencyDot = SpecialChar("CurrencyDot", ".");
  s.justifyLeft = SpecialChar("JustifyLeftChar", "-");
  s.justifyRight = SpecialChar("JustifyRightChar", "+");
  s.justifyNone = SpecialChar("JustifyNoneChar", "!");
  s.multiply = SpecialChar("Multiply", "*");
  s.prefix = SpecialChar("PrefixChar", "^");
  s.quote = SpecialChar("QuoteChar", "");
  s.regEx = SpecialChar("RegExChar", "/");
  s.substitutionPrefix = SpecialChar("SubstitutionPrefixChar", "@");
  s.substitutionPostfix = SpecialChar("SubstitutionPostfixChar", ".");
  s.scriptContinuation = SpecialChar("ScriptContinuationChar", "\\");
  s.scriptPrefix = SpecialChar("ScriptPrefixChar", "#");
  s.subscriptPrefix = SpecialChar("SubscriptPrefixChar", "[");
  s.subscriptPostfix = SpecialChar("SubscriptPostfixChar", "]");
  s.subscriptSeparator = SpecialChar("SubscriptSeparatorChar", ",");
  if (s.regEx == s.quote) return 229;
  // The evaluator reads expressions in the definition's own characters; an empty
  // setting keeps the evaluator's character, since NUL would end the table.
  char* ops = ExprOperatorChars();
  const char mine[8] = {s.justifyRight, s.justifyLeft, s.regEx, s.prefix, s.multiply, s.argumentPrefix, s.argumentPostfix, ','};
  for (int i = 0; i < 8; ++i)
    if (mine[i] != '\0') ops[i + 1] = mine[i];
  return 0;
}

int TransScanCommandLine(TransContext& c, const std::vector<std::string>& args, std::vector<std::string>& positional) {
  int remembered = 0;
  // A value of 1 to max digits: a wrong length ends the scan, other characters are
  // remembered (the result) and the scan goes on.
  auto digits = [&](std::string_view v, std::size_t max, int error, int32_t& out) {
    if (v.empty() || v.size() > max) return error;
    if (!AllDigits(v)) {
      if (remembered == 0) remembered = error;
    } else {
      out = std::atoi(std::string(v).c_str());
    }
    return 0;
  };
  for (const std::string& arg : args) {
    if (arg.empty() || arg[0] != '-') {
      if (positional.size() == 3) return 101;
      positional.push_back(arg);
      continue;
    }
    const std::string_view a(arg);
    if (StrStartsNoCase(a, "-amso")) {
      const long long n = std::atoll(arg.c_str() + 5);
      c.sequenceDigits = n == 0 ? 3 : DigitCount(n);
    } else if (StrStartsNoCase(a, "-asl")) {
      if (int e = digits(a.substr(4), 2, 103, c.skipLines); e != 0) return e;
    } else if (StrStartsNoCase(a, "-ass")) {
      c.symbolSet = std::atoi(arg.c_str() + 4);
    } else if (StrStartsNoCase(a, "-afp")) {
      c.formPath = arg.substr(4, 255);
    } else if (StrStartsNoCase(a, "-i")) {
      if (int e = digits(a.substr(2), 6, 204, c.recordSize); e != 0) return e;
    } else if (StrStartsNoCase(a, "-j")) {
      const std::string_view v = a.substr(2);
      const int on = StrParseOnOff(v);
      if (v.empty() || on == 0) c.banner = false;
      else if (on == 1) c.banner = true;
      else return 259;
    }
  }
  return remembered;
}
