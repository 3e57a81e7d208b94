// Message numbers for the result codes of the expression evaluator, as the merge engine
// reports them for "@( )" references. The texts are in messages/expr.msg.
#include "runtime/expr.h"

int ExprCompileMessage(int code) {
  switch (code) {
    case kExprErrOperand: return -404;
    case kExprErrUnknownWord: return -405;
    case kExprErrParenthesis: return -406;
    case kExprErrNoMemory: return -408;
    case kExprErrNumberLength: return -409;
    case kExprErrOpenLiteral: return -419;
    case kExprErrStack: return -421;
    default: return -411;
  }
}

int ExprEvaluateMessage(int code) {
  switch (code) {
    case kExprErrOperand: return -412;
    case kExprErrDivide: return -414;
    case kExprErrSquareRoot: return -415;
    case kExprErrOpenLiteral: return -419;
    case kExprErrStack: return -421;
    default: return -416;
  }
}
