// The expression compiler: recursive descent over the grammar in expr.h, emitting postfix
// items. One token of look-ahead; a token that cannot be read is an error wherever it is,
// so the text is compiled up to the first token that ends the top-level list.
#include <new>
#include <string>
#include <string_view>

#include "runtime/expr.h"
#include "runtime/expr_ops.h"
#include "runtime/expr_program.h"
#include "runtime/expr_token.h"

namespace {

class ExprCompiler {
 public:
  ExprCompiler(std::string_view source, std::vector<ExprItem>& program) : source_(source), program_(program) {}

  int Compile() {
    if (int rc = Advance()) return rc;
    return List();
  }

 private:
  bool AtOperator(char c) const { return token_.kind == ExprTokenKind::kOperator && token_.op == c; }
  int Advance() { return ExprNextToken(source_, pos_, token_); }
  void EmitOperation(int operation) {
    program_.push_back(ExprItem{.kind = ExprItemKind::kOperation, .number = 0.0, .operation = operation, .text = {}});
  }

  int List() {
    if (int rc = Expression()) return rc;
    while (AtOperator(',')) {
      if (int rc = Advance()) return rc;
      if (int rc = Expression()) return rc;
    }
    return 0;
  }

  int Expression() {
    if (int rc = Product()) return rc;
    while (AtOperator('+') || AtOperator('-')) {
      int operation = AtOperator('+') ? kOpAdd : kOpSubtract;
      if (int rc = Advance()) return rc;
      if (int rc = Product()) return rc;
      EmitOperation(operation);
    }
    return 0;
  }

  int Product() {
    if (int rc = Power()) return rc;
    for (;;) {
      int operation = 0;
      if (AtOperator('*')) operation = kOpMultiply;
      else if (AtOperator('/')) operation = kOpDivide;
      else if (token_.kind == ExprTokenKind::kComparison) operation = token_.operation;
      else return 0;
      if (int rc = Advance()) return rc;
      if (int rc = Power()) return rc;
      EmitOperation(operation);
    }
  }

  // a ^ b ^ c is a ^ (b ^ c): the operands in order, then one POW per "^". Built as a loop
  // so that a long chain of powers costs no compiler stack.
  int Power() {
    if (int rc = Unary()) return rc;
    int powers = 0;
    while (AtOperator('^')) {
      if (int rc = Advance()) return rc;
      if (int rc = Unary()) return rc;
      ++powers;
    }
    for (; powers > 0; --powers) EmitOperation(kOpPow);
    return 0;
  }

  int Unary() {
    bool negate = false;
    if (AtOperator('+') || AtOperator('-')) {
      negate = AtOperator('-');
      if (int rc = Advance()) return rc;
    }
    if (int rc = Primary()) return rc;
    if (negate) EmitOperation(kOpChangeSign);
    return 0;
  }

  int Primary() {
    if (!AtOperator('(')) return Operand();
    return Parenthesised();
  }

  // "(" list ")", at the current token '('; one level deeper.
  int Parenthesised() {
    if (depth_ >= kExprMaxNesting) return kExprErrNoMemory;
    ++depth_;
    if (int rc = Advance()) return rc;
    if (int rc = List()) return rc;
    if (!AtOperator(')')) return kExprErrParenthesis;
    --depth_;
    return Advance();
  }

  int Operand() {
    if (token_.kind == ExprTokenKind::kNumber) {
      if (token_.isText)
        program_.push_back(ExprItem{.kind = ExprItemKind::kText, .number = 0.0, .operation = 0, .text = std::move(token_.text)});
      else
        program_.push_back(ExprItem{.kind = ExprItemKind::kNumber, .number = token_.number, .operation = 0, .text = {}});
      return Advance();
    }
    if (token_.kind == ExprTokenKind::kFunction) {
      int operation = token_.operation;
      if (int rc = Advance()) return rc;
      if (!AtOperator('(')) return kExprErrOperand;
      if (int rc = Parenthesised()) return rc;
      EmitOperation(operation);
      return 0;
    }
    return kExprErrOperand;
  }

  std::string_view source_;
  std::vector<ExprItem>& program_;
  std::size_t pos_ = 0;
  ExprToken token_;
  int depth_ = 0;
};

}  // namespace

ExprState& ExprGetState() {
  static ExprState state;
  return state;
}

int ExprParse(const char* text) {
  ExprState& state = ExprGetState();
  // Release the earlier program and texts, their storage too: an expression may be large.
  std::vector<ExprItem>().swap(state.program);
  std::string().swap(state.resultText);
  if (text == nullptr) return 0;
  int rc;
  try {
    rc = ExprCompiler(text, state.program).Compile();
  } catch (const std::bad_alloc&) {
    rc = kExprErrNoMemory;
  }
  if (rc != 0) std::vector<ExprItem>().swap(state.program);
  return rc;
}
