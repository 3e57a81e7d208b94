// The task table without processes: which entry a new program takes, what a look-up does
// with an entry that has no live process, and the channel names of a task.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "port/paths.h"
#include "runtime/task.h"

namespace {

class TaskSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override { TaskReset(); }
  void TearDown() override { TaskReset(); }
};

TEST_F(TaskSlotsTest, TakesFreeThenNewThenLeastRecentlyTaken) {
  for (int i = 0; i < kTaskSlotCount; ++i) ASSERT_EQ(TaskAllocSlot("prog" + std::to_string(i)), i);
  EXPECT_EQ(TaskGetHighWater(), kTaskSlotCount);

  // Each step takes one entry for a new program, after an optional free.
  struct {
    int freeFirst;  // entry to close and free before, or -1
    const char* program;
    int index;
    std::uint64_t stamp;
  } const steps[] = {
      {-1, "p201", 0, 201},  // all in use: the oldest (stamp 1)
      {-1, "p202", 1, 202},  // then stamp 2
      {57, "p203", 57, 203}, // a free entry goes before the oldest
      {-1, "p204", 2, 204},  // back to the oldest in use (entry 57 is new now)
      {0, "p205", 0, 205},   // entry 0 freed: the first free one
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    if (steps[i].freeFirst >= 0) {
      TaskCloseSlot(steps[i].freeFirst);
      TaskFreeSlotName(steps[i].freeFirst);
      EXPECT_FALSE(TaskGetSlot(steps[i].freeFirst).inUse) << "step " << i;
      EXPECT_TRUE(TaskGetSlot(steps[i].freeFirst).programName.empty()) << "step " << i;
    }
    EXPECT_EQ(TaskAllocSlot(steps[i].program), steps[i].index) << "step " << i;
    const TaskSlot& s = TaskGetSlot(steps[i].index);
    EXPECT_EQ(s.programName, steps[i].program) << "step " << i;
    EXPECT_EQ(s.stamp, steps[i].stamp) << "step " << i;
    EXPECT_TRUE(s.inUse) << "step " << i;
    EXPECT_EQ(TaskGetHighWater(), kTaskSlotCount) << "step " << i;
  }
}

TEST_F(TaskSlotsTest, FindOnlyGivesLiveTasks) {
  ASSERT_EQ(TaskAllocSlot("/opt/bin/QvConv"), 0);
  ASSERT_EQ(TaskAllocSlot("/opt/bin/other"), 1);
  // Taken but never started: no process, so not live; the look-up frees it.
  EXPECT_EQ(TaskFind("/OPT/BIN/qvconv"), -1);
  EXPECT_FALSE(TaskGetSlot(0).inUse);
  EXPECT_TRUE(TaskGetSlot(1).inUse);
  EXPECT_EQ(TaskFind("/opt/bin/nothing"), -1);
  EXPECT_TRUE(TaskGetSlot(1).inUse);
  // The freed entry is the next one taken.
  EXPECT_EQ(TaskAllocSlot("again"), 0);
}

TEST(TaskChannel, Names) {
  ::setenv("QV_RUNTIME_DIR", "/run/qv-test", 1);
  struct {
    const char* server;
    const char* task;
    bool ok;
    const char* pipe;
    const char* event;
  } const cases[] = {
      {"ZURAZI", "qvmerge", true, "/run/qv-test/Vorlane/ZURAZI.DIR/qvmerge", "/run/qv-test/Vorlane.ZURAZI.qvmerge"},
      {"A b", "x.y", true, "/run/qv-test/Vorlane/A b.DIR/x.y", "/run/qv-test/Vorlane.A b.x.y"},
      {"../up", "qvmerge", false, "", ""},
      {"a/b", "qvmerge", false, "", ""},
      {"a\\b", "qvmerge", false, "", ""},
      {"ZURAZI", "..", false, "", ""},
      {"ZURAZI", ".", false, "", ""},
      {"ZURAZI", "", false, "", ""},
      {"", "qvmerge", false, "", ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string pipe, event;
    EXPECT_EQ(TaskChannelNames(cases[i].server, cases[i].task, pipe, event), cases[i].ok) << "case " << i;
    if (!cases[i].ok) continue;
    EXPECT_EQ(pipe, cases[i].pipe) << "case " << i;
    EXPECT_EQ(event, cases[i].event) << "case " << i;
  }
  ::unsetenv("QV_RUNTIME_DIR");
}

TEST(TaskChannel, TaskNameOfProgram) {
  struct {
    const char* program;
    const char* task;
  } const cases[] = {
      {"qvmerge", "qvmerge"},
      {"/opt/vorlane/bin/qvmerge", "qvmerge"},
      {"C:\\ZURazi\\bin\\QvConv.exe", "QvConv"},
      {"/bin/..", "."},
      {"a.b.exe", "a.b"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(TaskNameOf(cases[i].program), cases[i].task) << "case " << i;
}

}  // namespace

namespace {

TEST_F(TaskSlotsTest, NamedOperations) {
  EXPECT_EQ(TaskStartNamed("nosuchprogram", "/nonexistent/nosuchprogram a"), -1);
  EXPECT_EQ(TaskPoll("nosuchprogram"), -1);
  EXPECT_EQ(TaskStop("nosuchprogram"), -1);

  ASSERT_EQ(TaskStartNamed("sleep", "sleep 2"), 0);
  EXPECT_EQ(TaskPoll("SLEEP"), 0);
  EXPECT_TRUE(TaskIsRunning("sleep"));
  EXPECT_EQ(TaskStop("sleep"), 0);
  EXPECT_FALSE(TaskIsRunning("sleep"));
  EXPECT_EQ(TaskStop("sleep"), -1);
  EXPECT_EQ(TaskExitCode(0), 0);
  EXPECT_EQ(TaskSetNewConsole(1), 1);
  EXPECT_EQ(TaskGetNewConsole(), 1);
  TaskSetNewConsole(0);
}

}  // namespace
