// Task operations by program name: what a console needs to start, watch and stop a
// resident program without running a command through it.
#include "runtime/task.h"
#include "runtime/task_table.h"

namespace {
int g_newConsole = 0;
}  // namespace

int TaskStartNamed(std::string_view programName, std::string_view commandLine) {
  const int index = TaskAllocSlot(programName);
  if (index < 0) return -1;
  if (TaskStart(commandLine, index, 0) != 0) {
    TaskCloseSlot(index);
    TaskFreeSlotName(index);
    return -1;
  }
  return 0;
}

int TaskPoll(std::string_view programName) { return TaskFind(programName) >= 0 ? 0 : -1; }

bool TaskIsRunning(std::string_view programName) { return TaskFind(programName) >= 0; }

int TaskStop(std::string_view programName) {
  const int index = TaskFind(programName);
  if (index < 0) return -1;
  TaskSignalDone(index);
  TaskFreeSlotName(index);
  return 0;
}

int TaskSignalDone(int index) {
  if (index >= 0 && index < TaskGetHighWater()) {
    TaskSlot& s = TaskSlotAt(index);
    if (TaskIsAlive(index) && s.event) s.event->Set();
  }
  TaskCloseSlot(index);
  return 1;
}

int TaskExitCode(int /*index*/) { return 0; }

int TaskSetNewConsole(int flag) {
  g_newConsole = flag;
  return g_newConsole;
}

int TaskGetNewConsole() { return g_newConsole; }
