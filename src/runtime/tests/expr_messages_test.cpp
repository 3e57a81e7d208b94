// Message numbers for evaluator codes, and a text for each in the message fragment.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "runtime/expr.h"

namespace {

// Each row gives an evaluator code and the negative message numbers expected when it arises at
// compile time and at run time. The test compares both mappings with the table, then looks up both
// numbers in the message file under the source directory, so a number without a text entry fails
// too.
struct MessageCase {
  int code;
  int compileMessage;
  int evaluateMessage;
};

const MessageCase kMessageCases[] = {
    {kExprErrOperand, -404, -412},      {2, -411, -416},
    {kExprErrDivide, -411, -414},       {kExprErrSquareRoot, -411, -415},
    {kExprErrUnknownWord, -405, -416},  {kExprErrParenthesis, -406, -416},
    {7, -411, -416},                    {kExprErrNoMemory, -408, -416},
    {kExprErrNumberLength, -409, -416}, {kExprErrOpenLiteral, -419, -419},
    {kExprErrNotText, -411, -416},      {kExprErrStack, -421, -421},
    {99, -411, -416},
};

std::string ReadMessages() {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/messages/expr.msg");
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(ExprMessages, Numbers) {
  const std::string fragment = ReadMessages();
  ASSERT_FALSE(fragment.empty());
  for (std::size_t i = 0; i < std::size(kMessageCases); ++i) {
    const MessageCase& c = kMessageCases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    EXPECT_EQ(ExprCompileMessage(c.code), c.compileMessage);
    EXPECT_EQ(ExprEvaluateMessage(c.code), c.evaluateMessage);
    for (int n : {c.compileMessage, c.evaluateMessage}) {
      // The newline ties the key to the start of a line and the minus drops the sign: -411 is
      // searched as "Msg411=20 ".
      std::string key = "\nMsg" + std::to_string(-n) + "=20 ";
      EXPECT_NE(fragment.find(key), std::string::npos) << key.substr(1);
    }
  }
}

}  // namespace
