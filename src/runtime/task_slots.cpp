// The table of tasks.
//
// Entry states and what moves between them:
//
//   free ----TaskAllocSlot----> taken (name, stamp) ----TaskStart----> live
//   live --process ends (seen by TaskWait)--> closed: name kept, no process
//   live --event set--> live, reused by the next command line of that program
//   live/closed --TaskFind sees it dead, or sending fails--> free
//   live --least recently taken when all 200 are in use--> closed, then taken anew
//
// Entries are taken from 0 upwards; the high-water mark says how many have ever been used.
// A task still running when its entry is closed is not stopped.
#include <array>
#include <new>

#include "runtime/strutil.h"
#include "runtime/task.h"
#include "runtime/task_table.h"

namespace {

struct TaskTable {
  std::array<TaskSlot, kTaskSlotCount> slots;
  int highWater = 0;
  std::uint64_t useCounter = 1;
};

// Made on first use and never destroyed: closing process handles while the program exits
// would only race with other exit-time clean-up.
TaskTable& Table() {
  static TaskTable* table = new TaskTable;
  return *table;
}

bool ValidIndex(int index) { return index >= 0 && index < Table().highWater; }

}  // namespace

const TaskSlot& TaskGetSlot(int index) { return Table().slots.at(static_cast<std::size_t>(index)); }

TaskSlot& TaskSlotAt(int index) { return Table().slots.at(static_cast<std::size_t>(index)); }

int TaskGetHighWater() { return Table().highWater; }

bool TaskIsAlive(int index) {
  if (!ValidIndex(index)) return false;
  TaskSlot& s = Table().slots[static_cast<std::size_t>(index)];
  return s.process && s.process->IsAlive();
}

void TaskCloseSlot(int index) {
  if (!ValidIndex(index)) return;
  TaskSlot& s = Table().slots[static_cast<std::size_t>(index)];
  s.pipe.reset();
  s.event.reset();
  s.process.reset();
  s.pipeName.clear();
  s.tempDir.reset();
}

void TaskFreeSlotName(int index) {
  if (!ValidIndex(index)) return;
  TaskSlot& s = Table().slots[static_cast<std::size_t>(index)];
  s.programName.clear();
  s.inUse = false;
  s.stamp = 0;
}

int TaskFind(std::string_view programName) {
  TaskTable& t = Table();
  for (int i = 0; i < t.highWater; ++i) {
    TaskSlot& s = t.slots[static_cast<std::size_t>(i)];
    if (!s.inUse || !StrEqualNoCase(s.programName, programName)) continue;
    if (TaskIsAlive(i)) return i;
    TaskCloseSlot(i);
    TaskFreeSlotName(i);
  }
  return -1;
}

int TaskAllocSlot(std::string_view programName) {
  TaskTable& t = Table();
  int index = -1;
  int oldest = -1;
  for (int i = 0; i < t.highWater; ++i) {
    const TaskSlot& s = t.slots[static_cast<std::size_t>(i)];
    if (!s.inUse) {
      index = i;
      break;
    }
    if (oldest < 0 || s.stamp < t.slots[static_cast<std::size_t>(oldest)].stamp) oldest = i;
  }
  if (index < 0) {
    if (t.highWater < kTaskSlotCount) {
      index = t.highWater++;
    } else {
      index = oldest;
      TaskCloseSlot(index);
    }
  }
  TaskSlot& s = t.slots[static_cast<std::size_t>(index)];
  try {
    s.programName.assign(programName);
  } catch (const std::bad_alloc&) {
    TaskFreeSlotName(index);
    return -1;
  }
  s.stamp = t.useCounter++;
  s.inUse = true;
  return index;
}

void TaskReset() {
  TaskTable& t = Table();
  for (int i = 0; i < t.highWater; ++i) {
    TaskCloseSlot(i);
    TaskFreeSlotName(i);
  }
  t.highWater = 0;
  t.useCounter = 1;
  TaskSetPipeWait(kTaskPipeWaitMs);
  TaskSetOutcomeKept(false);
  TaskSetAnswerFile("");
}
