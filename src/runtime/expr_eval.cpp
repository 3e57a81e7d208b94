// The evaluator: runs the compiled program once on a value stack.
#include <new>
#include <string>
#include <vector>

#include "runtime/expr.h"
#include "runtime/expr_ops.h"
#include "runtime/expr_program.h"

int ExprEvaluate(double& number, std::string_view& text) {
  ExprState& state = ExprGetState();
  number = 0.0;
  text = {};
  // The program is consumed whatever happens: take it out of the state first.
  std::vector<ExprItem> program;
  program.swap(state.program);
  if (program.empty()) return 0;

  std::vector<ExprValue> stack;
  int rc = 0;
  try {
    for (ExprItem& item : program) {
      if (item.kind == ExprItemKind::kOperation) {
        rc = ExprApply(item.operation, stack);
        if (rc != 0) break;
      } else if (item.kind == ExprItemKind::kText) {
        stack.push_back(ExprValue{.isText = true, .number = 0.0, .text = std::move(item.text)});
      } else {
        stack.push_back(ExprValue{.isText = false, .number = item.number, .text = {}});
      }
    }
  } catch (const std::bad_alloc&) {
    rc = kExprErrNoMemory;
  }
  program = {};

  // The top of the stack is the value, also after an error.
  if (stack.empty()) return rc;
  ExprValue& top = stack.back();
  number = ExprValueNumber(top);
  if (!top.isText) return rc;
  state.resultText = std::move(top.text);
  text = state.resultText;
  return rc != 0 ? rc : kExprResultText;
}
