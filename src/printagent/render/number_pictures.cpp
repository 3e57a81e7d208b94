#include "printagent/render/number_pictures.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "printagent/merge/jobstate.h"
#include "runtime/ascii.h"
#include "runtime/strutil.h"
#include "runtime/symset.h"

namespace {

using ascii::IsDigit;

bool NonEmptyPrefixNoCase(std::string_view s, std::string_view p) {
  return !p.empty() && s.size() >= p.size() && StrEqualNoCase(s.substr(0, p.size()), p);
}
bool EndsWithNoCase(std::string_view s, std::string_view p) {
  return !p.empty() && s.size() >= p.size() && StrEqualNoCase(s.substr(s.size() - p.size()), p);
}
bool StartsWith(std::string_view s, std::string_view p) { return !p.empty() && s.substr(0, p.size()) == p; }
bool EndsWith(std::string_view s, std::string_view p) {
  return !p.empty() && s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

SymSetId FieldSet() { return Job().active.fieldsymbolset; }

// Walks the text by the characters of the field symbol set: a comma text is deleted, a
// dot text becomes one '.'.
void NormaliseSeparators(std::string& text, std::string_view dot, std::string_view comma) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::string_view rest = std::string_view(text).substr(i);
    if (StartsWith(rest, comma)) {
      i += comma.size();
    } else if (StartsWith(rest, dot)) {
      out += '.';
      i += dot.size();
    } else {
      std::size_t n = SymSetNextChar(rest, FieldSet());
      if (n == 0) n = 1;
      out.append(rest.substr(0, n));
      i += n;
    }
  }
  text = std::move(out);
}

// Where the integer part of a formatted number ends: at the Dot text when there is one,
// else after the last digit.
std::size_t IntegerEnd(std::string_view text, std::string_view dot) {
  if (!dot.empty()) {
    std::size_t p = text.find(dot);
    if (p != std::string_view::npos) return p;
  }
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (IsDigit(text[i])) end = i + 1;
  return end;
}

}  // namespace

bool CleanCurrencyInput(std::string& t, const CurrencySettings& c) {
  StrTrim(t);
  if (t.empty()) return true;
  if (t[0] == '-') {
    std::size_t k = 1;
    while (k < t.size() && t[k] == ' ') ++k;
    t.erase(1, k - 1);
  }
  if (NonEmptyPrefixNoCase(t, c.symbol)) t.erase(0, c.symbol.size());
  if (EndsWithNoCase(t, c.symbol)) t.resize(t.size() - c.symbol.size());
  StrTrim(t);
  if (StartsWith(t, c.openParenthesis)) {
    t.replace(0, c.openParenthesis.size(), "-");
    if (NonEmptyPrefixNoCase(std::string_view(t).substr(1), c.symbol)) t.erase(1, c.symbol.size());
  }
  if (EndsWith(t, c.closeParenthesis)) {
    t.resize(t.size() - c.closeParenthesis.size());
    if (EndsWithNoCase(t, c.symbol)) t.resize(t.size() - c.symbol.size());
  }
  if (EndsWithNoCase(t, c.credit))
    t.replace(t.size() - c.credit.size(), c.credit.size(), "-");
  else if (EndsWithNoCase(t, c.debit))
    t.resize(t.size() - c.debit.size());
  MoveMinusSign(t, 0);

  if (c.inputDecimalPoint.empty() && c.inputThousandsSeparator.empty()) {
    NormaliseSeparators(t, c.decimalPoint, c.thousandsSeparator);
  } else {
    const std::string& dot = c.inputDecimalPoint.empty() ? c.decimalPoint : c.inputDecimalPoint;
    const std::string& comma = c.inputThousandsSeparator.empty() ? c.thousandsSeparator : c.inputThousandsSeparator;
    if (dot == comma) return false;
    if (c.inputDecimalPoint.empty()) {
      NormaliseSeparators(t, dot, comma);
    } else {
      std::size_t made = std::string::npos;
      std::size_t p = t.rfind(dot);
      if (p != std::string::npos) {
        t.replace(p, dot.size(), ".");
        made = p;
      }
      if (!comma.empty()) {
        std::string out;
        for (std::size_t i = 0; i < t.size();) {
          if (i != made && StartsWith(std::string_view(t).substr(i), comma)) {
            i += comma.size();
          } else {
            out += t[i];
            ++i;
          }
        }
        t = std::move(out);
      }
    }
  }
  if (!t.empty() && t[0] == '+')
    t.erase(0, 1);
  else if (!t.empty() && t.back() == '+')
    t.pop_back();
  StrTrim(t);
  std::size_t blank = t.find(' ');
  if (blank != std::string::npos) t.resize(blank);
  return true;
}

bool ParsePictureNumber(std::string& text, double& number, const CurrencySettings& c) {
  if (!CleanCurrencyInput(text, c)) return false;
  bool dot = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (IsDigit(ch)) continue;
    if (ch == '.' && !dot) {
      dot = true;
      continue;
    }
    if (ch == '-' && i == 0) continue;
    return false;
  }
  // Read as the run-time atof would: what does not read (".", "-", "") is 0.
  number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return true;
}

int FormatFixedDecimals(double number, int length, int decimals, std::string& out) {
  const int limit = length >= 1 && length <= 29 ? length - 1 : 29;
  if (decimals > limit) decimals = limit;
  if (decimals < 0) decimals = 0;
  // Fixed notation of the largest double: 309 digits, the point and 29 decimals.
  char buffer[400];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(number), std::chars_format::fixed, decimals);
  std::string t = r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("0");
  std::size_t k = 0;
  while (k + 1 < t.size() && t[k] == '0' && t[k + 1] != '.') ++k;
  t.erase(0, k);
  if (number < 0) t.insert(0, "-");
  out = std::move(t);
  return 0;
}

void ParseNumberMask(std::string_view maskIn, NumberMask& a) {
  a = NumberMask{};
  std::string m(maskIn.substr(0, kMaxPictureNumber));
  if (m.size() >= 2 && m.front() == '(' && m.back() == ')') {
    a.parentheses = true;
    m = m.substr(1, m.size() - 2);
  }
  if (!m.empty() && m.back() == '-') {
    a.trailingMinus = true;
    m.pop_back();
  } else if (EndsWithNoCase(m, "CR")) {
    a.credit = true;
    m.resize(m.size() - 2);
  } else if (EndsWithNoCase(m, "DB")) {
    a.credit = a.debit = true;
    m.resize(m.size() - 2);
  }
  std::size_t dot = m.find('.');
  a.decimals = dot == std::string::npos ? -1 : static_cast<int>(m.size() - dot - 1);
  if (!m.empty() && m[0] == '-') {
    a.leadingMinus = true;
    m.erase(0, 1);
    if (dot != std::string::npos) --dot;
  }
  std::size_t intEnd = dot == std::string::npos ? m.size() : dot;
  int pos = 0;
  int sinceComma = 0;
  std::size_t groups = 0;
  std::string kept;
  for (std::size_t i = intEnd; i-- > 0;) {
    char ch = m[i];
    if (ch == ',') {
      if (groups < 10) a.groups[groups++] = sinceComma;
      sinceComma = 0;
      continue;
    }
    if (ch == '$') {
      if (a.symbolPosition < 0) a.symbolPosition = pos;
      if (a.fillLimit < 0) a.fillLimit = pos;
    } else if (ch == 'Z' || ch == 'z') {
      if (a.fillLimit < 0) a.fillLimit = pos;
    }
    kept.insert(kept.begin(), ch);
    ++pos;
    ++sinceComma;
  }
  a.groups[groups] = -1;
  a.integerPositions = pos;
  if (a.fillLimit < 0) a.fillLimit = pos;
  const std::string rest = kept + m.substr(intEnd);
  if (!rest.empty()) {
    char last = rest.back();
    a.blankWhenZero = last == '$' || last == 'Z' || last == 'z';
  }
}

void FormatNumberMask(double number, std::string& out, std::string_view mask, const CurrencySettings& c,
                      int length) {
  NumberMask a;
  ParseNumberMask(mask, a);
  const bool hasDot = a.decimals >= 0;
  const int decimals = a.decimals > 0 ? a.decimals : 0;
  std::string t;
  FormatFixedDecimals(number, length, decimals, t);
  const std::size_t dotLen = hasDot ? c.decimalPoint.size() : 0;
  if (hasDot) {
    std::size_t p = t.find('.');
    if (p != std::string::npos) t.replace(p, 1, c.decimalPoint);
  }

  // Sign and suffix; s counts the characters behind the integer part.
  std::size_t s = static_cast<std::size_t>(decimals);
  const bool negative = !t.empty() && t[0] == '-';
  if (!negative) {
    if (a.trailingMinus) {
      t += ' ';
      s += 1;
    } else if (a.debit) {
      t += c.debit;
      s += c.debit.size();
    } else if (a.credit) {
      t.append(c.credit.size(), ' ');
      s += c.credit.size();
    }
  } else if (a.trailingMinus) {
    MoveMinusSign(t, 1);
    s += 1;
  } else if (a.credit) {
    t.erase(0, 1);
    t += c.credit;
    s += c.credit.size();
  } else if (a.parentheses) {
    t.erase(0, 1);
  }

  // A value below 1 loses its leading zero; a zero may then print as nothing.
  const std::size_t signLen = !t.empty() && t[0] == '-' ? 1 : 0;
  if (t.size() > signLen && t[signLen] == '0') {
    t.erase(signLen, 1);
    if (a.blankWhenZero && t.size() > signLen) {
      bool zero = true;
      for (std::size_t i = signLen; i < t.size(); ++i)
        if (IsDigit(t[i]) && t[i] != '0') zero = false;
      if (zero) {
        out.clear();
        return;
      }
    }
  }

  // Zero fill up to the fill limit.
  const bool minusFront = !t.empty() && t[0] == '-';
  const long intLen = static_cast<long>(t.size()) - static_cast<long>(s) - static_cast<long>(dotLen);
  long zeros = a.fillLimit - intLen;
  if (minusFront && (a.leadingMinus || a.fillLimit < a.integerPositions)) ++zeros;
  if (zeros > 0) t.insert(minusFront ? 1 : 0, static_cast<std::size_t>(zeros), '0');

  // Grouping from the end of the integer part leftwards.
  int symbolPosition = a.symbolPosition;
  long point = static_cast<long>(t.size()) - static_cast<long>(s) - static_cast<long>(dotLen);
  for (std::size_t g = 0; g < 10 && a.groups[g] >= 0; ++g) {
    point -= a.groups[g];
    if (point < 1 || point >= static_cast<long>(t.size())) break;
    const std::size_t p = static_cast<std::size_t>(point);
    if (!IsDigit(t[p - 1]) || !IsDigit(t[p])) break;
    t.insert(p, c.thousandsSeparator);
    symbolPosition += static_cast<int>(c.thousandsSeparator.size());
  }

  if (a.symbolPosition >= 0) {
    if (c.symbolPosition == 1) {
      t += c.symbol;
    } else {
      const long pad = static_cast<long>(symbolPosition) + static_cast<long>(s) + static_cast<long>(dotLen) -
                       static_cast<long>(t.size());
      if (pad > 0) t.insert(0, static_cast<std::size_t>(pad), ' ');
      t.insert(0, c.symbol);
    }
  }

  if (a.parentheses) {
    if (number >= 0)
      t = " " + t + " ";
    else
      t = c.openParenthesis + t + c.closeParenthesis;
  }

  if (length > 0) {
    std::size_t allowed = mask.size();
    if (a.symbolPosition >= 0) {
      const std::size_t symbolChars = SymSetCharCount(c.symbol, FieldSet());
      allowed = allowed + symbolChars - (symbolChars > 0 ? 1 : 0);
    }
    if (SymSetCharCount(t, FieldSet()) > allowed) t.assign(static_cast<std::size_t>(length), '*');
  }
  out = std::move(t);
}

void FormatCurrencyPicture(double number, std::string& out, std::string_view flags, const CurrencySettings& c,
                           int /*length*/) {
  bool grouping = false, trailingMinus = false, credit = false, debit = false;
  for (std::size_t i = flags.size(); i-- > 1;) {
    switch (flags[i]) {
      case ',':
        grouping = true;
        break;
      case '-':
        trailingMinus = true;
        break;
      case 'C':
      case 'c':
        credit = true;
        break;
      case 'D':
      case 'd':
        credit = debit = true;
        break;
      default:
        break;
    }
  }
  // Always two decimals: the picture's length does not limit them.
  std::string t;
  FormatFixedDecimals(number, -1, 2, t);
  ReplaceDecimalPoint(t, c);
  if (number >= 0 || t[0] != '-') {
    if (debit)
      t += c.debit;
    else if (trailingMinus)
      t += ' ';
    else if (credit)
      t.append(c.credit.size(), ' ');
  } else if (trailingMinus) {
    MoveMinusSign(t, 1);
  } else if (credit) {
    t.erase(0, 1);
    t += c.credit;
  }
  if (grouping) InsertThousandsSeparators(t, c);
  PlaceCurrencySymbol(t, c);
  out = std::move(t);
}

void ReplaceDecimalPoint(std::string& text, const CurrencySettings& c) {
  std::size_t p = text.find('.');
  if (p != std::string::npos) text.replace(p, 1, c.decimalPoint);
}

void InsertThousandsSeparators(std::string& text, const CurrencySettings& c) {
  if (c.thousandsSeparator.empty()) return;
  std::size_t end = IntegerEnd(text, c.decimalPoint);
  int digits = 0;
  for (std::size_t i = end; i-- > 0;) {
    if (!IsDigit(text[i])) break;
    ++digits;
    if (digits % 3 == 0 && i > 0 && IsDigit(text[i - 1])) text.insert(i, c.thousandsSeparator);
  }
}

void PlaceCurrencySymbol(std::string& text, const CurrencySettings& c) {
  if (c.symbolPosition == 1)
    text += c.symbol;
  else
    text.insert(0, c.symbol);
}

void MoveMinusSign(std::string& text, int direction) {
  if (text.empty()) return;
  if (direction == 0 && text.back() == '-') {
    text.pop_back();
    text.insert(0, "-");
  } else if (direction == 1 && text[0] == '-') {
    text.erase(0, 1);
    text += '-';
  }
}

void FormatSapPicture(std::string& text, int length) {
  if (text.empty() || text.back() == '-' || text.back() == ')') return;
  if (length == -1 || static_cast<long>(text.size()) < length) text += ' ';
}
