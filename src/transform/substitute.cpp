// Substitutions in script text, scanned from the segment's end to its start so that inner
// constructs are replaced before the outer ones and an inserted value is never scanned
// again: GetProfile, Replace, Strip, "@(" expressions and references.
#include <cctype>
#include <cstdio>
#include <string_view>
#include <vector>

#include "runtime/expr.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"
#include "runtime/trusted.h"
#include "transform/script.h"

namespace {

// Replaces the constructs that start with the substitution prefix by their values, in place in one
// string. TransSubstitute finds a prefix and picks a parser by what follows it; the parser takes
// pos behind the prefix or function name, moves it past the construct's end and gives back a value
// or an error code. The span from the prefix to pos is then swapped for the value, so a parser has
// to leave pos exactly behind its construct. TransEvaluate serves both the "@(" expressions and
// the let statement.
void Blanks(std::string_view t, std::size_t& pos) {
  while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
}

// A function name at pos (any case) not continued by another name character.
bool Function(std::string_view t, std::size_t pos, std::string_view name) {
  if (pos >= t.size() || std::tolower(static_cast<unsigned char>(t[pos])) != std::tolower(static_cast<unsigned char>(name[0])))
    return false;
  if (t.size() - pos < name.size() || !StrEqualNoCase(t.substr(pos, name.size()), name)) return false;
  // A longer word is not the function: "@Stripes" falls through to a plain reference.
  const std::size_t after = pos + name.size();
  return after >= t.size() || !(std::isalnum(static_cast<unsigned char>(t[after])) || t[after] == '_');
}

// A text in the definition's quote character; false when it does not start or end.
bool Quoted(const TransContext& c, std::string_view t, std::size_t& pos, std::string& out) {
  Blanks(t, pos);
  const char q = c.options.quote;
  if (q == '\0' || pos >= t.size() || t[pos] != q) return false;
  // The text runs to the next quote character; there is no escape, so it cannot hold that
  // character. On a false return pos has moved past blanks at most.
  const std::size_t close = t.find(q, pos + 1);
  if (close == std::string_view::npos) return false;
  out.assign(t.substr(pos + 1, close - pos - 1));
  pos = close + 1;
  return true;
}

bool At(std::string_view t, std::size_t& pos, char ch) {
  Blanks(t, pos);
  // A character whose setting is empty is NUL and matches nothing, so an argument list that needs
  // it fails.
  if (pos < t.size() && t[pos] == ch && ch != '\0') {
    ++pos;
    return true;
  }
  return false;
}

void OptionalPostfix(const TransContext& c, std::string_view t, std::size_t& pos) {
  if (pos < t.size() && t[pos] == c.special.substitutionPostfix) ++pos;
}

int GetProfile(const TransContext& c, std::string_view t, std::size_t& pos, std::string& out) {
  const TransSpecialChars& sc = c.special;
  if (!At(t, pos, sc.argumentPrefix)) return 239;
  std::string key, section = "User", file;
  if (!Quoted(c, t, pos, key)) return 237;
  if (At(t, pos, sc.subscriptSeparator)) {
    if (!Quoted(c, t, pos, section)) return 238;
    if (At(t, pos, sc.subscriptSeparator) && !Quoted(c, t, pos, file)) return 241;
  }
  if (!At(t, pos, sc.argumentPostfix)) return 240;
  OptionalPostfix(c, t, pos);
  if (!file.empty() && !IsTrustedFile(file)) {
    TrustedReportRefusal(file, "@GetProfile");
    return 241;
  }
  const std::string& iniFile = file.empty() ? c.iniFile : file;
  // A result that fills the buffer may be cut, so it is read again with 100 more: 250 characters
  // take the sizes 100, 200 and 300. The growth ends beyond kTransSegmentMax, the most a segment
  // may hold.
  for (std::size_t size = 100;; size += 100) {
    out = ProfileGetString(section, key, "", size, iniFile.empty() ? nullptr : iniFile.c_str());
    if (out.size() + 1 < size || size > kTransSegmentMax) break;
  }
  return out.empty() ? 256 : 0;
}

int Replace(const TransContext& c, std::string_view t, std::size_t& pos, std::string& out) {
  const TransSpecialChars& sc = c.special;
  if (!At(t, pos, sc.argumentPrefix)) return 257;
  std::string text, from, to;
  Blanks(t, pos);
  if (!Quoted(c, t, pos, text)) {
    // Unquoted text runs to the next separator, which lets a value put in by an inner reference
    // serve without quotes; such a text cannot hold the separator itself.
    const std::size_t sep = t.find(sc.subscriptSeparator, pos);
    if (sep == std::string_view::npos) return 257;
    text.assign(t.substr(pos, sep - pos));
    pos = sep;
  }
  if (!At(t, pos, sc.subscriptSeparator)) return 257;
  Blanks(t, pos);
  if (pos < t.size() && t[pos] != sc.subscriptSeparator && !Quoted(c, t, pos, from)) return 257;
  if (!At(t, pos, sc.subscriptSeparator)) return 257;
  Blanks(t, pos);
  if (pos < t.size() && t[pos] != sc.argumentPostfix && !Quoted(c, t, pos, to)) return 257;
  if (!At(t, pos, sc.argumentPostfix)) return 240;
  OptionalPostfix(c, t, pos);
  // An empty from would be found at the same place again and again, and the loop below would not
  // end.
  if (text.empty() || from.empty()) return 257;
  out.clear();
  for (std::size_t at = 0;;) {
    const std::size_t hit = text.find(from, at);
    out += text.substr(at, hit == std::string::npos ? std::string::npos : hit - at);
    if (hit == std::string::npos) break;
    out += to;
    // The search goes on behind the match in text, so what was inserted is not searched: "a" to
    // "aa" turns "aba" into "aabaa".
    at = hit + from.size();
  }
  return 0;
}

int Strip(const TransContext& c, std::string_view t, std::size_t& pos, std::string& out) {
  const TransSpecialChars& sc = c.special;
  if (!At(t, pos, sc.argumentPrefix)) return 254;
  int depth = 1;
  out.clear();
  for (; pos < t.size() && t[pos] != '\n'; ++pos) {
    const char ch = t[pos];
    if (ch == sc.argumentPrefix) ++depth;
    if (ch == sc.argumentPostfix && --depth == 0) {
      ++pos;
      return 0;
    }
    // Digits, the currency dot and a leading minus are kept. With the default characters
    // "($1,234.50-)" gives "1234.50": the minus comes after kept characters and is dropped.
    const bool keep = (ch >= '0' && ch <= '9') || ch == sc.currencyDot || (ch == '-' && out.empty());
    if (keep && out.size() < 256) out += ch;
  }
  return 255;
}

// "@(" [digits] expression ")" with literal parentheses.
int Expression(const TransContext& c, std::string_view t, std::size_t& pos, std::string& out) {
  ++pos;  // the "("
  int depth = 1;
  const std::size_t start = pos;
  for (; pos < t.size(); ++pos) {
    if (t[pos] == '(') ++depth;
    if (t[pos] == ')' && --depth == 0) break;
  }
  if (pos >= t.size()) return 262;
  std::string text(t.substr(start, pos - start));
  ++pos;
  int precision = 6;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // The number in brackets sets the decimals: with the default characters "@([2]10/4)" gives 2.50.
  // Empty brackets or a negative number mean 6.
  if (i < text.size() && text[i] == '[') {
    const std::size_t close = text.find(']', i);
    if (close == std::string::npos) return 263;
    const std::string digits = text.substr(i + 1, close - i - 1);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (digits.find_first_not_of("0123456789", negative ? 1 : 0) != std::string::npos || digits.size() > 4) return 263;
    precision = negative || digits.empty() ? 6 : std::stoi(digits);
    text.erase(0, close + 1);
  }
  return TransEvaluate(c, std::move(text), precision, out);
}

int CompileError(int code) {
  switch (code) {
    case 1: return 234;
    case 5: return 242;
    case 6: return 243;
    case 8: return 250;
    case 9: return 251;
    default: return 245;
  }
}

int EvaluateError(int code) {
  switch (code) {
    case 1: return 235;
    case 3: return 247;
    case 4: return 248;
    case 10: return 261;
    case 12: return 260;
    default: return 249;
  }
}

}  // namespace

int TransEvaluate(const TransContext& c, std::string text, int precision, std::string& out) {
  const char dot = c.special.currencyDot;
  // The evaluator reads "." as its decimal point, so the definition's character is changed on the
  // way in and put back in the result: with currencyDot ",", 2.5 at precision 2 comes out as
  // "2,50".
  if (const std::size_t at = text.rfind(dot); at != std::string::npos && dot != '\0') text[at] = '.';
  if (int rc = ExprParse(text.c_str()); rc != 0) {
    LogPrint(0, text);
    return CompileError(rc);
  }
  double number = 0;
  std::string_view result;
  const int rc = ExprEvaluate(number, result);
  // Success is one of two result codes here, not 0 as with ExprParse; the rest are errors.
  if (rc != kExprResultNumber && rc != kExprResultText) {
    LogPrint(0, text);
    return EvaluateError(rc);
  }
  if (rc == kExprResultText) {
    out.assign(result);
    return 0;
  }
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", precision, number);
  out = buffer;
  if (const std::size_t at = out.rfind('.'); at != std::string::npos) out[at] = dot;
  return 0;
}

int TransSubstitute(TransScriptRun& run, std::string_view segment, std::string& out) {
  const TransContext& c = run.c;
  const char prefix = c.special.substitutionPrefix;
  out.assign(segment);
  if (prefix == '\0') return 0;
  // Where the outermost substituted values stand in out, and the references they replaced.
  struct Substituted {
    std::size_t at, size;
    std::string reference;
  };
  // Checked after the scan and not on insertion, because an outer construct may use up a value: a
  // form feed inside the argument of Strip does not reach the output.
  std::vector<Substituted> values;
  for (std::size_t i = out.size(); i-- > 0;) {
    if (out[i] != prefix) continue;
    // t views out and holds only until the replace below, so it is taken anew for each prefix.
    const std::string_view t = out;
    std::size_t pos = i + 1;
    std::string value;
    int rc = 0;
    if (Function(t, pos, "GetProfile")) {
      pos += 10;
      rc = GetProfile(c, t, pos, value);
    } else if (Function(t, pos, "Replace")) {
      pos += 7;
      rc = Replace(c, t, pos, value);
    } else if (Function(t, pos, "Strip")) {
      pos += 5;
      rc = Strip(c, t, pos, value);
    } else if (pos < t.size() && t[pos] == '(') {
      rc = Expression(c, t, pos, value);
    } else {
      TransReference ref;
      rc = TransParseReference(c, t, pos, true, ref);
      if (rc == 0 && ref.name.empty()) continue;  // a lone prefix stays as it is
      // A reference without a value leaves value empty and rc 0, so it disappears from the text.
      if (rc == 0)
        if (const std::string* v = TransLookupValue(run, ref)) rc = TransFormatValue(c, ref, *v, value);
    }
    if (rc != 0) return rc;
    if (out.size() - (pos - i) + value.size() > kTransSegmentMax) return 125;
    // The references inside this one (its arguments, substituted first) are part of its
    // value now; those after it move with the new length.
    std::erase_if(values, [&](const Substituted& v) { return v.at < pos; });
    // After the erase each v.at is at least pos, so the subtraction cannot wrap. Replacing 4
    // characters at 2 by 10 moves a value from 9 to 15.
    for (Substituted& v : values) v.at = v.at + value.size() - (pos - i);
    values.push_back({i, value.size(), out.substr(i, pos - i)});
    // This comes last, because the reference text saved above is read from out as it was.
    out.replace(i, pos - i, value);
  }
  // The print agent's field character and a form feed end a value of the field-nominated
  // stream, and the text after them would be read as a record of its own (a command, when
  // it begins with the prefix): a value copied in may hold neither (the definition's own
  // text may).
  for (const Substituted& v : values)
    if (std::string_view(out).substr(v.at, v.size).find_first_of(kTransValueStops) != std::string_view::npos) {
      MsgReportStr(275, v.reference.c_str());
      return 275 - kTransLogged;
    }
  return 0;
}
