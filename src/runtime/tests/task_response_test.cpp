// Reading back the response file a task leaves: the field format and the basic format,
// with the texts the runtime's own writer produces and with malformed ones.
#include <gtest/gtest.h>

#include "runtime/task.h"
#include "runtime_fixture.h"

namespace {

// The returned-field list is process-wide: each test starts without the fields an
// earlier one asked for, so the tests also hold when they run in one process.
class TaskResponseTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    TaskClearReturnFields();
  }
};

// A response file's text and what a reader gives for it.
struct ResponseCase {
  std::string text;
  bool hasStatus;
  int status;
  std::string message;  // "?" : left as it was
};

// Reads the response file of case i with read and checks status and message.
void ExpectRead(bool (*read)(int&, std::string&), const ResponseCase& c, std::size_t i) {
  int status = 1234;
  std::string message = "?";
  EXPECT_EQ(read(status, message), c.hasStatus) << "case " << i;
  if (c.hasStatus) {
    EXPECT_EQ(status, c.status) << "case " << i;
  }
  EXPECT_EQ(message, c.message) << "case " << i;
}

TEST_F(TaskResponseTest, FieldFormat) {
  const std::string longText(600, 'm');
  const ResponseCase cases[] = {
      {"^field status\n-12\n^field message\nForm not found\n", true, -12, "Form not found"},
      {"^field status\r\n0\r\n^field other\r\nx\r\n^field message\r\nDone\r\n", true, 0, "Done"},
      {"^field message\nfirst\n^field status\n+7\n", true, 7, "first"},
      {"^field status\n 42 \n", true, 42, "?"},
      {"^field status\n0\n^field message\n" + longText + "\n", true, 0, longText.substr(0, 511)},
      // No usable status: a number with anything else, or none at all.
      {"^field status\nabc\n^field message\nx\n", false, 0, "x"},
      {"^field status\n12abc\n", false, 0, "?"},
      {"^field status\n99999999999\n", false, 0, "?"},
      {"^field status\n\n", false, 0, "?"},
      {"^field message\nonly a message\n", false, 0, "only a message"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Write(kTaskResponseFile, cases[i].text);
    ExpectRead(TaskReadFieldResponse, cases[i], i);
    // The runner's reader tells the format by the first byte and reads on from there.
    ExpectRead(TaskReadResponse, cases[i], i);
  }
  // An include from the response file's own directory, read through the runner's reader.
  Write("included.rsp", "^field status\n-4\n^field message\nfrom the include\n");
  Write(kTaskResponseFile, "^file included.rsp\n");
  int status = 0;
  std::string message;
  EXPECT_TRUE(TaskReadResponse(status, message));
  EXPECT_EQ(status, -4);
  EXPECT_EQ(message, "from the include");
}

TEST_F(TaskResponseTest, FieldFormatAsTheWriterWritesIt) {
  RspSetFileName(kTaskResponseFile);
  ASSERT_TRUE(RspWrite(-250, "Printer PRT1 not found", {"ReturnParms"}, {"a=1"}));
  int status = 0;
  std::string message;
  EXPECT_TRUE(TaskReadFieldResponse(status, message));
  EXPECT_EQ(status, -250);
  EXPECT_EQ(message, "Printer PRT1 not found");
  ASSERT_EQ(TaskReturnFields().size(), 1u);
  EXPECT_EQ(TaskReturnFields()[0], (std::pair<std::string, std::string>{"ReturnParms", "a=1"}));
}

// Fields beyond status and message come back to the caller, in file order, at most 16.
TEST_F(TaskResponseTest, ReturnedFieldsAreKept) {
  std::vector<std::string> names, values;
  for (int i = 0; i < 18; ++i) {
    names.push_back("f" + std::to_string(i));
    values.push_back("v" + std::to_string(i));
  }
  RspSetFileName(kTaskResponseFile);
  ASSERT_TRUE(RspWrite(0, "", names, values));
  TaskClearReturnFields();
  int status = 1;
  std::string message;
  ASSERT_TRUE(TaskReadFieldResponse(status, message));
  const auto& fields = TaskReturnFields();
  ASSERT_EQ(fields.size(), kTaskMaxReturnFields);
  EXPECT_EQ(fields.front(), (std::pair<std::string, std::string>{"f0", "v0"}));
  EXPECT_EQ(fields.back(), (std::pair<std::string, std::string>{"f15", "v15"}));
  TaskClearReturnFields();
  EXPECT_TRUE(TaskReturnFields().empty());
}

TEST_F(TaskResponseTest, BasicFormat) {
  const std::string longText(600, 'b');
  const ResponseCase cases[] = {
      {"5\nPrinter offline", true, 5, "Printer offline"},
      {"-3\r\nBad form\r\nmore\n", true, -3, "Bad form"},
      {"  17\n\n\n  spaced", true, 17, "spaced"},  // white space after the number is passed over
      {"0\n" + longText, true, 0, longText.substr(0, 511)},
      // A status with no message line is still the status.
      {"-3\n", true, -3, "?"},
      {"-3", true, -3, "?"},
      {"abc\nx", false, 0, "?"},
      {"-\nx", false, 0, "?"},
      {"99999999999\nx", false, 0, "?"},
      {"123456789012345678901234567890\nx", false, 0, "?"},
      {"", false, 0, "?"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Write(kTaskResponseFile, cases[i].text);
    ExpectRead(TaskReadBasicResponse, cases[i], i);
    ExpectRead(TaskReadResponse, cases[i], i);
  }
}

TEST_F(TaskResponseTest, BasicFormatAsTheWriterWritesIt) {
  RspSetFileName(kTaskResponseFile);
  RspSetFormat("basic");
  ASSERT_TRUE(RspWrite(-250, "Printer PRT1 not found"));
  int status = 0;
  std::string message;
  EXPECT_TRUE(TaskReadBasicResponse(status, message));
  EXPECT_EQ(status, -250);
  EXPECT_EQ(message, "Printer PRT1 not found");
}

TEST_F(TaskResponseTest, NoFile) {
  int status = 1;
  std::string message = "?";
  EXPECT_FALSE(TaskReadFieldResponse(status, message));
  EXPECT_FALSE(TaskReadBasicResponse(status, message));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(message, "?");
}

}  // namespace
