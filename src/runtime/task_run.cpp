// Running one command line as a task: reuse a live task of the program or start one, wait,
// and settle the status from how it ended and what it answered.
//
//   how the wait ended                  response file       status
//   ended by the runner, past its time  any                 -626 (reported)
//   process ended by a signal           success             the file's status (624 said)
//   process ended by a signal           other or none       -620 (reported)
//   process ended, or event set         readable status     the file's status
//   process ended with exit code != 0   none or unreadable  the exit code
//   the wait failed                     none or unreadable  1
//   exit code 0, or event set           none or unreadable  -621 (reported)
//
// A task that gave no readable response and failed (not by a signal) gives, for its
// message, the last numbered message it wrote to its log during the command
// (task_log.cpp), if any.
//
// "vorlane.rsp" (and the answer file, task_answer.cpp) is emptied before a command goes to
// a task, so the answer read afterwards can only be this command's, and again at the end,
// so it never outlives a run.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "runtime/cmdline.h"
#include "runtime/log.h"
#include "runtime/task.h"
#include "runtime/task_table.h"

namespace {

// The message of the last task that ran.
std::string g_message;
TaskStartedHook g_startedHook = nullptr;
TaskEndedHook g_endedHook = nullptr;

// The status of a task that has answered or ended, and its message in g_message.
int SettleStatus(const std::string& task, const TaskEnd& end, bool& answered) {
  g_message.clear();
  int status = 0;
  std::string message;
  answered = TaskReadResponse(status, message);
  if (end.overTime) {
    // Whatever it answered before, the command did not end in its time.
    std::string limit = std::to_string(TaskTimeLimit()) + " seconds";
    if (!TaskTimeLimitSetting().empty()) limit += " (" + TaskTimeLimitSetting() + ")";
    MsgReportStr2(-626, task.c_str(), limit.c_str());
    g_message = MsgTextWithParams(-626, task, limit);
    return -626;
  }
  if (end.signal != 0 && answered && status == 0) {
    // Killed after its answer: what it answered is done, output and all.
    MsgReportStrInt(624, task.c_str(), end.signal);
    g_message = message;
    return status;
  }
  if (end.signal != 0) {
    MsgReportStrInt(-620, task.c_str(), end.signal);
    // The task's message, so that the job's report says which signal ended it.
    g_message = MsgTextWithParams(-620, task, std::to_string(end.signal));
    return -620;
  }
  if (answered) {
    g_message = message;
    return status;
  }
  if (end.result != 0) return end.result;
  MsgReportStr(-621, task.c_str());
  return -621;
}

}  // namespace

TaskStartedHook TaskSetStartedHook(TaskStartedHook hook) {
  TaskStartedHook old = g_startedHook;
  g_startedHook = hook;
  return old;
}

TaskEndedHook TaskSetEndedHook(TaskEndedHook hook) {
  TaskEndedHook old = g_endedHook;
  g_endedHook = hook;
  return old;
}

int TaskRun(std::string_view commandLine, int& status, std::optional<std::string>& message) {
  return TaskRunEx(commandLine, status, message, 0);
}

int TaskRunEx(std::string_view commandLine, int& status, std::optional<std::string>& message, int /*flags*/) {
  // The program is the command line's first argument, quotes removed, so that a path
  // with blanks is one program and two such paths are two.
  std::vector<std::string> args;
  if (CmdLineTokenize(std::string(commandLine), args) != 0) args.clear();
  return TaskRunArgs(args, commandLine, status, message);
}

int TaskRunArgs(const std::vector<std::string>& args, std::string_view commandLine, int& status,
                std::optional<std::string>& message) {
  status = -1;
  message.reset();
  TaskClearReturnFields();
  if (args.empty()) {
    TaskRemoveResponse();
    return 0;
  }
  const std::string& program = args[0];
  // Where the task logs, and how long that log was before this command.
  const std::string log = TaskLogFile(args);
  const long logFrom = log.empty() ? -1 : std::max(TaskLogSize(log), 0L);

  int index = TaskFind(program);
  bool handedOver = false;
  if (index >= 0) {
    TaskRemoveResponse();
    handedOver = TaskSendCommand(index, commandLine) == 0;
    if (!handedOver) {
      TaskCloseSlot(index);
      TaskFreeSlotName(index);
    }
  }
  if (!handedOver) {
    index = TaskAllocSlot(program);
    if (index < 0) {
      TaskRemoveResponse();
      return 0;
    }
    TaskRemoveResponse();
    if (TaskCreateProcessArgs(args, index) != 0) {
      TaskCloseSlot(index);
      TaskFreeSlotName(index);
      TaskRemoveResponse();
      return 0;
    }
  }

  TaskAnswerMayCome();
  if (g_startedHook && TaskGetSlot(index).process) g_startedHook(TaskGetSlot(index).process->pid());
  TaskEnd end = TaskWaitResult(index);
  bool answered = false;
  status = SettleStatus(TaskNameOf(program), end, answered);
  // Without a response file, the task's own account of its failure is in its log; a
  // task that a signal ended said nothing of that.
  if (!answered && status != 0 && end.signal == 0 && g_message.empty()) g_message = TaskLogLastMessage(log, logFrom);
  message = g_message;
  if (g_endedHook) g_endedHook(status, answered);
  TaskRemoveResponse();
  return 0;
}
