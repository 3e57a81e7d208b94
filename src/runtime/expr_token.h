// Tokens of the expression language.
//
//   written                          kind          token
//   end of the text                  kNone
//   == ^== ^= != ^!= <= ^<= < ^<     kComparison   operation code (longest form first)
//   >= ^>= > ^> && ||
//   + - / ^ * ( ) , ~ ! = < > & |    kOperator     the character (alone)
//   digit or '.' ...                 kNumber       up to an operator character or white
//                                                  space, at most 63 characters, read as
//                                                  strtod reads it ("1e5" is 100000)
//   '...' or "..."                   kNumber       a text literal; '' and "" inside stand
//                                                  for one quote, in either kind
//   [... or {...                     kNumber       a raw text literal up to the first of
//                                                  > ) } ] '
//   any other word                   kFunction     when it names a function; a word ending
//                                                  in '?' is the number 0; else an error
// '(' and '<' open raw literals in the character list of those, but they are operator
// characters first, and a quote always opens a quoted literal, so only '[' and '{' do.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class ExprTokenKind { kNone = 0, kNumber = 1, kFunction = 2, kOperator = 3, kComparison = 5 };

struct ExprToken {
  ExprTokenKind kind = ExprTokenKind::kNone;
  char op = 0;          // kOperator: the character
  int operation = 0;    // kFunction, kComparison: the operation code
  bool isText = false;  // kNumber: a text literal, held in text
  double number = 0.0;  // kNumber that is not a text
  std::string text;     // the literal's bytes, or the token as written
};

// Skips white space from pos, reads one token and leaves pos after it. 0, or
// kExprErrUnknownWord, kExprErrNumberLength or kExprErrOpenLiteral.
int ExprNextToken(std::string_view source, std::size_t& pos, ExprToken& token);
