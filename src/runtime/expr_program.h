// The compiled form of an expression and the evaluator's process-wide state, shared by the
// compiler (expr_parse.cpp) and the evaluator (expr_eval.cpp).
//
//   item kind   operand
//   kNumber     a 64-bit float, pushed as a number
//   kOperation  an operation code (expr_ops.h), applied to the stack
//   kText       a text literal, pushed as a text
#pragma once

#include <string>
#include <vector>

enum class ExprItemKind { kNumber = 1, kOperation = 2, kText = 4 };

struct ExprItem {
  ExprItemKind kind = ExprItemKind::kNumber;
  double number = 0.0;
  int operation = 0;
  std::string text;
};

struct ExprState {
  std::vector<ExprItem> program;  // in postfix order; consumed by a run
  std::string resultText;         // the text result of the last run, until the next compile
};

ExprState& ExprGetState();
