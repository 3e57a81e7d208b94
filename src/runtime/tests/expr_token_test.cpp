// The tokenizer: each text as the sequence of tokens it reads as.
#include <gtest/gtest.h>

#include <charconv>
#include <string>

#include "runtime/expr.h"
#include "runtime/expr_token.h"

namespace {

// "N:<number>", "T:<text>", "F:<operation>", "O:<char>", "C:<operation>", blank-separated.
std::string Describe(const ExprToken& t) {
  // Both numbers and texts arrive as kNumber, so isText is looked at first and picks the T or N
  // prefix. kNone and values outside the enum fall through to "?".
  switch (t.kind) {
    case ExprTokenKind::kNumber: {
      if (t.isText) return "T:" + t.text;
      char buf[32];
      // Without a precision, to_chars writes the shortest digits that read back as the same
      // double, which is at most 24 characters and fits the buffer; 63 sevens come out as
      // 7.777777777777778e+62. It adds no terminator, so r.ptr marks the end.
      auto r = std::to_chars(buf, buf + sizeof buf, t.number, std::chars_format::general);
      return "N:" + std::string(buf, r.ptr);
    }
    case ExprTokenKind::kFunction: return "F:" + std::to_string(t.operation);
    case ExprTokenKind::kOperator: return std::string("O:") + t.op;
    case ExprTokenKind::kComparison: return "C:" + std::to_string(t.operation);
    case ExprTokenKind::kNone: break;
  }
  return "?";
}

struct TokenCase {
  const char* source;
  const char* tokens;  // the tokens read before the end or the error
  // Code of the last ExprNextToken call; 0 means the source was read to its end.
  int error = 0;
};

// The token table stores c_str() pointers of these two strings, so they must be defined before it
// and stay unmodified. 63 digits are accepted, 64 are not.
const std::string k63Digits(63, '7');
const std::string k64Digits(64, '7');

// Expected strings follow from the longest match at each position: "===" reads as C:16 for "=="
// and then O:= for the rest, and "^*" gives two operators because no comparison starts that way.
// In "12abc'x' 3" the first number token takes in everything up to the blank, though its value is
// just 12.
const TokenCase kTokenCases[] = {
    {.source = "", .tokens = ""},
    {.source = " \t\n\v\f\r", .tokens = ""},
    {.source = "2+3", .tokens = "N:2 O:+ N:3"},
    {.source = "+-/^*(),~!=<>&|", .tokens = "O:+ O:- O:/ O:^ O:* O:( O:) O:, O:~ C:31 C:18 C:20 O:& O:|"},
    // Comparison operators, the longest form first where they share a start.
    {.source = "1==2", .tokens = "N:1 C:16 N:2"},
    {.source = "1^==2", .tokens = "N:1 C:17 N:2"},
    {.source = "1^=2", .tokens = "N:1 C:17 N:2"},
    {.source = "1!=2", .tokens = "N:1 C:31 N:2"},
    {.source = "1^!=2", .tokens = "N:1 C:34 N:2"},
    {.source = "1<=2", .tokens = "N:1 C:32 N:2"},
    {.source = "1^<=2", .tokens = "N:1 C:35 N:2"},
    {.source = "1<2", .tokens = "N:1 C:18 N:2"},
    {.source = "1^<2", .tokens = "N:1 C:19 N:2"},
    {.source = "1>=2", .tokens = "N:1 C:33 N:2"},
    {.source = "1^>=2", .tokens = "N:1 C:36 N:2"},
    {.source = "1>2", .tokens = "N:1 C:20 N:2"},
    {.source = "1^>2", .tokens = "N:1 C:21 N:2"},
    {.source = "1&&2||3", .tokens = "N:1 C:37 N:2 C:38 N:3"},
    {.source = "1^2", .tokens = "N:1 O:^ N:2"},
    {.source = "1^-2", .tokens = "N:1 O:^ O:- N:2"},
    {.source = "1=2!3", .tokens = "N:1 O:= N:2 O:! N:3"},
    {.source = "===", .tokens = "C:16 O:="},
    // Numbers run to an operator character or white space.
    {.source = "1e5", .tokens = "N:100000"},
    {.source = "1e+5", .tokens = "N:1 O:+ N:5"},
    {.source = ".5", .tokens = "N:0.5"},
    {.source = ".", .tokens = "N:0"},
    {.source = "12abc'x' 3", .tokens = "N:12 N:3"},
    {.source = "0x1p4", .tokens = "N:16"},
    {.source = k63Digits.c_str(), .tokens = "N:7.777777777777778e+62"},
    {.source = k64Digits.c_str(), .tokens = "", .error = kExprErrNumberLength},
    // Text literals.
    {.source = "'a''b'", .tokens = "T:a'b"},
    {.source = "\"a\"\"b\"", .tokens = "T:a\"b"},
    {.source = "\"a''b\"", .tokens = "T:a'b"},
    {.source = "'a\"\"b'", .tokens = "T:a\"b"},
    {.source = "'a\"b'", .tokens = "T:a\"b"},
    {.source = "''", .tokens = "T:"},
    {.source = "'' ''", .tokens = "T: T:"},
    {.source = "'a + b'", .tokens = "T:a + b"},
    {.source = "'abc", .tokens = "", .error = kExprErrOpenLiteral},
    {.source = "'abc''", .tokens = "", .error = kExprErrOpenLiteral},
    {.source = "[x>", .tokens = "T:x"},
    {.source = "[a\"b)", .tokens = "T:a\"b"},
    {.source = "{x]1", .tokens = "T:x N:1"},
    {.source = "{}", .tokens = "T:"},
    {.source = "[x", .tokens = "", .error = kExprErrOpenLiteral},
    {.source = "(x)", .tokens = "O:(", .error = kExprErrUnknownWord},  // '(' is an operator
    // Words.
    {.source = "abs(", .tokens = "F:5 O:("},
    {.source = "IF3 If", .tokens = "F:30 F:29"},
    {.source = "ChsSgn", .tokens = "F:12"},
    {.source = "total?", .tokens = "N:0"},
    {.source = "?", .tokens = "N:0"},
    {.source = "a?b", .tokens = "", .error = kExprErrUnknownWord},
    {.source = "total", .tokens = "", .error = kExprErrUnknownWord},
    {.source = "ABSX", .tokens = "", .error = kExprErrUnknownWord},
    {.source = "\x01", .tokens = "", .error = kExprErrUnknownWord},
};

TEST(ExprToken, Sequences) {
  for (std::size_t i = 0; i < std::size(kTokenCases); ++i) {
    const TokenCase& c = kTokenCases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.source);
    std::string_view source = c.source;
    // ExprNextToken moves this position forward, so one variable carries the scan from call to
    // call.
    std::size_t pos = 0;
    std::string seen;
    int rc = 0;
    // The limit ends the loop even if the position stopped moving; the long result would then not
    // match the row.
    for (int n = 0; n < 100; ++n) {
      ExprToken token;
      rc = ExprNextToken(source, pos, token);
      // An error ends the row before its token is described: "(x)" keeps O:( and then reports an
      // unknown word.
      if (rc != 0 || token.kind == ExprTokenKind::kNone) break;
      // The next call reads from pos, which may equal the size at the end but not exceed it.
      ASSERT_LE(pos, source.size());
      if (!seen.empty()) seen += ' ';
      seen += Describe(token);
    }
    EXPECT_EQ(seen, c.tokens);
    EXPECT_EQ(rc, c.error);
  }
}

}  // namespace
