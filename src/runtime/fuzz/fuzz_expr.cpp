// libFuzzer target: any bytes as an expression, compiled and run. Every outcome must be one
// of the evaluator's codes, a text result must be NUL-terminated, and nothing may crash,
// recurse without bound or leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/expr.h"

namespace {

bool IsCompileCode(int rc) {
  return rc == 0 || rc == kExprErrOperand || rc == kExprErrUnknownWord || rc == kExprErrParenthesis ||
         rc == kExprErrNoMemory || rc == kExprErrNumberLength || rc == kExprErrOpenLiteral;
}

bool IsEvaluateCode(int rc) {
  return rc == kExprResultNumber || rc == kExprResultText || rc == kExprErrDivide || rc == kExprErrSquareRoot ||
         rc == kExprErrOperation || rc == kExprErrNoMemory || rc == kExprErrNotText || rc == kExprErrStack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The evaluator reads a NUL-terminated text: a NUL in the input ends it.
  const std::string source(reinterpret_cast<const char*>(data), size);
  int rc = ExprParse(source.c_str());
  if (!IsCompileCode(rc)) __builtin_trap();
  if (rc == 0) {
    double number = 0;
    std::string_view text;
    rc = ExprEvaluate(number, text);
    if (!IsEvaluateCode(rc)) __builtin_trap();
    if (rc == kExprResultText && (text.data() == nullptr || text.data()[text.size()] != '\0')) __builtin_trap();
    // A second run has nothing left to run.
    std::string_view again;
    if (ExprEvaluate(number, again) != 0 || again.data() != nullptr) __builtin_trap();
  }
  ExprParse(nullptr);
  return 0;
}
