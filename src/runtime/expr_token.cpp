// The tokenizer of the expression language (see the table in expr_token.h).
#include "runtime/expr_token.h"

#include <cstring>

#include "runtime/ascii.h"
#include "runtime/expr.h"
#include "runtime/expr_number.h"
#include "runtime/expr_ops.h"

namespace {

// The decimal point, the eight replaceable operator characters, then the fixed ones.
constexpr char kDefaultOperatorChars[] = ".+-/^*(),~!=<>&|";
char g_operatorChars[] = ".+-/^*(),~!=<>&|";

struct ComparisonForm {
  const char* written;
  int operation;
};

// Tried in this order: where two forms share a start, the longer one comes first.
constexpr ComparisonForm kComparisons[] = {
    {"==", kOpIsEq},    {"^==", kOpIsCiEq}, {"^=", kOpIsCiEq}, {"!=", kOpIsNe},  {"^!=", kOpIsCiNe},
    {"<=", kOpIsLe},    {"^<=", kOpIsCiLe}, {"<", kOpIsLt},    {"^<", kOpIsCiLt}, {">=", kOpIsGe},
    {"^>=", kOpIsCiGe}, {">", kOpIsGt},     {"^>", kOpIsCiGt}, {"&&", kOpAnd},   {"||", kOpOr},
};

using ascii::IsSpace;
bool IsOperatorChar(char c) { return c != '\0' && std::strchr(g_operatorChars + 1, c) != nullptr; }

// The operator a character stands for: the parser knows the operators by their default
// characters, so a replaced one is handed on as the character it replaces.
char CanonicalOperator(char c) {
  for (int i = 1; i <= 8; ++i)
    if (g_operatorChars[i] == c) return kDefaultOperatorChars[i];
  return c;
}

// The end of a number or word: the next operator character or white space.
std::size_t WordEnd(std::string_view s, std::size_t pos) {
  while (pos < s.size() && !IsOperatorChar(s[pos]) && !IsSpace(s[pos])) ++pos;
  return pos;
}

int ReadQuoted(std::string_view s, std::size_t& pos, ExprToken& token) {
  const char quote = s[pos++];
  for (;;) {
    if (pos >= s.size()) return kExprErrOpenLiteral;
    char c = s[pos];
    if ((c == '\'' || c == '"') && pos + 1 < s.size() && s[pos + 1] == c) {
      token.text += c;
      pos += 2;
    } else if (c == quote) {
      ++pos;
      return 0;
    } else {
      token.text += c;
      ++pos;
    }
  }
}

int ReadRaw(std::string_view s, std::size_t& pos, ExprToken& token) {
  std::size_t end = s.find_first_of(">)}]'", pos + 1);
  if (end == std::string_view::npos) return kExprErrOpenLiteral;
  token.text.assign(s.substr(pos + 1, end - pos - 1));
  pos = end + 1;
  return 0;
}

}  // namespace

char* ExprOperatorChars() { return g_operatorChars; }

void ExprResetOperatorChars() { std::memcpy(g_operatorChars, kDefaultOperatorChars, sizeof g_operatorChars); }

int ExprNextToken(std::string_view s, std::size_t& pos, ExprToken& token) {
  token = ExprToken{};
  while (pos < s.size() && IsSpace(s[pos])) ++pos;
  if (pos >= s.size()) return 0;
  const char c = s[pos];

  if (IsOperatorChar(c)) {
    for (const auto& form : kComparisons) {
      if (s.substr(pos).starts_with(form.written)) {
        token.kind = ExprTokenKind::kComparison;
        token.operation = form.operation;
        token.text = form.written;
        pos += token.text.size();
        return 0;
      }
    }
    token.kind = ExprTokenKind::kOperator;
    token.op = CanonicalOperator(c);
    token.text.assign(1, c);
    ++pos;
    return 0;
  }

  if ((c >= '0' && c <= '9') || c == '.') {
    std::size_t end = WordEnd(s, pos);
    if (end - pos > static_cast<std::size_t>(kExprMaxNumberLength)) return kExprErrNumberLength;
    token.kind = ExprTokenKind::kNumber;
    token.text.assign(s.substr(pos, end - pos));
    token.number = ExprTextToNumber(token.text);
    pos = end;
    return 0;
  }

  if (c == '\'' || c == '"' || c == '[' || c == '{') {
    token.kind = ExprTokenKind::kNumber;
    token.isText = true;
    return c == '\'' || c == '"' ? ReadQuoted(s, pos, token) : ReadRaw(s, pos, token);
  }

  std::size_t end = WordEnd(s, pos);
  std::string_view word = s.substr(pos, end - pos);
  if (int operation = ExprFindFunction(word); operation != 0) {
    token.kind = ExprTokenKind::kFunction;
    token.operation = operation;
  } else if (word.back() == '?') {
    token.kind = ExprTokenKind::kNumber;
    token.number = 0.0;
  } else {
    return kExprErrUnknownWord;
  }
  token.text.assign(word);
  pos = end;
  return 0;
}
