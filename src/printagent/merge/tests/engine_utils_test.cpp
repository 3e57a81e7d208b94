/*
 * Checks the merge engine's small helpers: trace output, copying text into held values, the list
 * of temporary files, and messages passed on from a library. Each test works on scratch files made
 * through the fixture and judges the outcome by file content, return codes or the text of the job
 * log. Tracing depends on call order: a file is named first, then written to, then closed before
 * it is read back.
 */
#include "printagent/merge/engine_utils.h"

#include <cstdarg>

#include "port/file.h"
#include "printagent/merge/tests/merge_fixture.h"

namespace {

using EngineUtils = MergeTest;

TEST_F(EngineUtils, TraceFileAppendsWithPlus) {
  Write("trace.txt", "old|");
  SetTraceFile(("+" + Path("trace.txt")).c_str());
  TraceWrite("one");
  TraceWrite("two");
  CloseTraceFile();
  EXPECT_EQ(Read(Path("trace.txt")), "old|onetwo");
  // Without the "+" the file is made anew at its first write of the job.
  SetTraceFile(Path("trace.txt").c_str());
  TraceWrite("three");
  TraceWrite("four");
  CloseTraceFile();
  EXPECT_EQ(Read(Path("trace.txt")), "threefour");
}

TEST_F(EngineUtils, TraceWithoutAFile) {
  TraceWrite("no file named");
  EXPECT_TRUE(Reported(400));
  EXPECT_NE(LogText().find("no file named"), std::string::npos);
}

TEST_F(EngineUtils, TraceFileThatCannotBeOpenedIsReportedOnce) {
  SetTraceFile(Path("no/such/dir/t.txt").c_str());
  TraceWrite("a");
  TraceWrite("b");
  const std::string log = LogText();
  // Both writes fail, yet the log may hold this mark only once, so a bad path does not flood it
  // with one message for each trace line.
  const std::size_t first = log.find("[2]");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("[2]", first + 1), std::string::npos);
}

TEST_F(EngineUtils, CopyIntoValue) {
  struct Case {
    TextHolder holder;
    std::size_t recorded;
    const char* text;
    std::size_t wantRecorded;
  } cases[] = {
      {std::string("old"), 10, "123456789", 10},   // 9 + 1 fits in 10: storage reused
      {std::string("old"), 10, "1234567890", 10},  // does not fit: a new copy of length 10
      {std::string("old"), 10, "12345678901", 11},
      {std::nullopt, 50, "abc", 3},  // no storage: a new copy
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // A copy is taken because the call changes both the holder and the recorded size. Ten
    // characters need 11 bytes with the terminator, so a recorded 10 is too small and the new copy
    // records its length, again 10.
    Case c = cases[i];
    EXPECT_EQ(CopyIntoValue(c.holder, c.text, c.recorded), 0);
    EXPECT_EQ(c.holder, std::optional<std::string>(c.text)) << "case " << i;
    EXPECT_EQ(c.recorded, c.wantRecorded) << "case " << i;
  }
  TextHolder h = std::string("keep");
  std::size_t n = 5;
  // A null text counts as success and leaves the held value alone, unlike ReplaceString, where
  // null clears the field.
  EXPECT_EQ(CopyIntoValue(h, nullptr, n), 0);
  EXPECT_EQ(h, std::optional<std::string>("keep"));
}

TEST_F(EngineUtils, ReplaceString) {
  OptText field = std::string("a");
  ReplaceString(field, "b");
  EXPECT_EQ(field, "b");
  ReplaceString(field, nullptr);
  EXPECT_FALSE(field);
}

TEST_F(EngineUtils, TempFiles) {
  EXPECT_EQ(RemoveTempFiles(), 1);  // empty: nothing to do
  AddTempFile(Write("t1", "x"));
  AddTempFile(Write("t2", "y"));
  EXPECT_EQ(RemoveTempFiles(), 1);
  EXPECT_FALSE(port::FileExists(Path("t1")));
  EXPECT_FALSE(port::FileExists(Path("t2")));
}

// ReportLibraryDiagnostic takes a va_list, which only a variadic function can build, hence this
// wrapper.
void Diagnostic(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ReportLibraryDiagnostic("TIFF", format, args);
  va_end(args);
}

TEST_F(EngineUtils, LibraryDiagnostic) {
  Diagnostic("bad strip %d of %s", 3, "a.tif");
  EXPECT_NE(LogText().find("bad strip 3 of a.tif"), std::string::npos);
}

}  // namespace
