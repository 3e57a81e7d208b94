// The expression evaluator: arithmetic, comparisons, text functions and conditionals over
// numbers and text literals, as in "@(@total. * 2)" references of the merge engine.
//
// ExprParse compiles a text into a postfix program; ExprEvaluate runs that program once on
// a value stack and gives a number or a text. Grammar, lowest precedence first (each rule
// emits its items after those of its operands):
//
//   list        expression { "," expression }     at the top: compiled one after another
//   expression  product { ("+" | "-") product }   left to right
//   product     power { ("*" | "/" | comparison) power }
//                                                 comparisons, "&&" and "||" bind like "*"
//   power       unary [ "^" power ]               right to left: 2 ^ 3 ^ 2 is 512
//   unary       [ "+" | "-" ] primary             "-" binds tighter than "^": -2 ^ 2 is 4
//   primary     "(" list ")" | operand
//   operand     number | text literal | FUNCTION "(" list ")"
//
// Text after a complete list is not compiled ("3 4" is 3), but the token that ends the
// list is read like any other, so an unreadable one is still an error ("3 'a" is code 10).
// Function arity is checked only when the program runs (too few operands: code 12). Parentheses and function calls nest at most
// kExprMaxNesting deep; a deeper text fails with kExprErrNoMemory, so hostile input can
// never exhaust the compiler's stack.
//
// State is process-wide and single-threaded: one program, and the texts of the last run,
// which stay valid until the next ExprParse.
#pragma once

#include <string_view>

// Results of ExprEvaluate on success.
inline constexpr int kExprResultNumber = 0;
inline constexpr int kExprResultText = 2;

// Compile errors (ExprParse).
inline constexpr int kExprErrOperand = 1;        // an operand or function was expected
inline constexpr int kExprErrUnknownWord = 5;    // a word that is no function
inline constexpr int kExprErrParenthesis = 6;    // a ')' is missing
inline constexpr int kExprErrNoMemory = 8;       // out of memory, or nested too deeply
inline constexpr int kExprErrNumberLength = 9;   // a number of 64 or more characters
inline constexpr int kExprErrOpenLiteral = 10;   // a text literal without its closing quote

// Evaluation errors (ExprEvaluate); 8 is out of memory there too.
inline constexpr int kExprErrDivide = 3;         // division by zero, zero to a negative power
inline constexpr int kExprErrSquareRoot = 4;     // square root of a negative number
inline constexpr int kExprErrOperation = 5;      // an unknown operation
inline constexpr int kExprErrNotText = 11;       // an operand must be a text
inline constexpr int kExprErrStack = 12;         // too few operands on the stack

// Deepest nesting of parentheses and function calls that compiles. Real expressions in
// forms nest a handful of levels; each level costs six stack frames of the compiler.
inline constexpr int kExprMaxNesting = 200;

// Numbers are at most this many characters as written; one more is kExprErrNumberLength.
inline constexpr int kExprMaxNumberLength = 63;

// Compiles text, replacing the earlier program and the texts of the earlier run. A null
// text only clears. 0 or a compile error; after an error no program is left.
int ExprParse(const char* text);

// Runs the program and consumes it. kExprResultNumber with number set; kExprResultText
// with text viewing the result (NUL-terminated, valid until the next ExprParse) and number
// its numeric value; or an evaluation error, with the top of the stack (when any) still
// given as the value. Without a program: 0, number 0 and an empty text.
int ExprEvaluate(double& number, std::string_view& text);

// The evaluator's syntax characters, in this order: the decimal point ".", addition "+",
// subtraction "-", division "/", power "^", multiplication "*", "(", ")", the argument
// separator ",", then "~!=<>&|". A program may replace the eight after the decimal point
// (not with NUL) before it compiles expressions; the comparisons keep their own characters.
char* ExprOperatorChars();
void ExprResetOperatorChars();

// The message numbers the merge engine reports for a compile error and for an evaluation
// error of an "@( )" reference.
int ExprCompileMessage(int code);
int ExprEvaluateMessage(int code);
