// The task runner: runs other programs (tasks) as sub-steps and collects their result.
//
// A task is started once as a process. While its process lives, a later command line for
// the same program is handed to it over its channel (task_channel.cpp) instead of starting
// another process. A task reports the end of a command by ending (its exit code is the
// status) or by setting its event and staying; either way its status and message are in
// "vorlane.rsp" in the current directory, which the runner reads and deletes.
//
// The table of tasks has 200 entries, taken from 0 upwards; with all of them in use the
// least recently taken one is closed and given to the new program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <string_view>

#include "port/local_socket.h"
#include "port/locked_temp_dir.h"
#include "port/named_event.h"
#include "port/process.h"

inline constexpr int kTaskSlotCount = 200;
inline constexpr std::size_t kTaskMaxMessage = 511;
inline constexpr std::size_t kTaskMaxName = 259;
// How long a live task may take to take a command before it counts as not answering.
inline constexpr int kTaskPipeWaitMs = 10000;
inline constexpr const char* kTaskResponseFile = "vorlane.rsp";

// One remembered task. A handle that is absent is "invalid".
struct TaskSlot {
  std::string programName;  // first word of the command line that started it; empty when free
  bool inUse = false;
  std::uint64_t stamp = 0;  // the use counter when the entry was last taken
  std::optional<port::Process> process;
  std::optional<port::NamedEvent> event;
  std::optional<port::LocalSocket> pipe;
  std::string pipeName;  // the channel's socket path
  // The process's TMPDIR, "<TMPDIR>/qvtask-XXXXXX", which goes with the entry's close: what
  // a killed task made there does not outlive it.
  std::optional<port::LockedTempDir> tempDir;
};

// How a wait for a task ended.
struct TaskEnd {
  int result = 1;       // the exit code, 0 for the event, 1 when the wait failed
  int signal = 0;       // the signal that ended the process, else 0
  bool overTime = false;  // the runner ended it: it ran past the time limit
};

// The longest a command may run (TaskWait), in seconds; 0 (as at the start) sets no limit.
// A task still running then is ended (SIGTERM, and SIGKILL kTaskEndGraceMs later) and its
// command fails with message -626, which names the limit and setting, the text that says
// where the limit comes from (as "[Options] TaskTimeLimit").
void TaskSetTimeLimit(int seconds, std::string_view setting);
inline constexpr int kTaskEndGraceMs = 5000;

// Runs the command line as a task and waits for it. Gives 0; status and message say how
// the task ended: status -1 and no message when it could not be run, else the response
// file's status (or the exit code when it wrote none) and its message (empty when it gave
// none). A task that died by a signal, or ended or answered without a readable response,
// and did not fail by exit code, gets a failure status (-620, -621). flags is not used.
int TaskRun(std::string_view commandLine, int& status, std::optional<std::string>& message);
int TaskRunEx(std::string_view commandLine, int& status, std::optional<std::string>& message, int flags);
// The same for an argument vector (argv[0] the program) that the process gets exactly as
// it stands, never split or expanded again; commandLine is its text for the log and for a
// live task of the program, which is handed the text.
int TaskRunArgs(const std::vector<std::string>& argv, std::string_view commandLine, int& status,
                std::optional<std::string>& message);

// Every process the runner starts finds kTaskArgsFinalEnv ("1") in its environment: its
// arguments are the vector it was given, and its start-up expands no "@file" indirect
// argument file in them (only arguments a person typed are expanded).
inline constexpr const char* kTaskArgsFinalEnv = "QV_TASK_ARGS_FINAL";
// The name of every task's own temporary directory begins so (TaskSlot::tempDir).
inline constexpr const char* kTaskTempPrefix = "qvtask-";

// Index of the entry of a live task of that program (compared without case), or -1. A
// matching entry whose process has ended is closed and freed on the way.
int TaskFind(std::string_view programName);
// Index of a newly taken entry: the first free one, a new one below 200, or the least
// recently taken one after closing it.
int TaskAllocSlot(std::string_view programName);
// Starts the process for the command line in entry index: 0, or -1 when it cannot be
// created.
int TaskStart(std::string_view commandLine, int index, int flags);
// 0 or 255.
int TaskCreateProcess(std::string_view commandLine, int index);
// The same for the argument vector as it stands.
int TaskCreateProcessArgs(std::vector<std::string> args, int index);
// Why the last process these two tried to create could not be started (message 625's text
// with the program and the system's reason, as the log has it), "" when it started.
const std::string& TaskLastStartFailure();
// Hands the command line to the live task of entry index: 0 or -1 (logged).
int TaskSendCommand(int index, std::string_view commandLine);
// Waits without limit for the task's end (its entry is then closed) or its event.
TaskEnd TaskWait(int index);
// TaskWait, then closes the connection of a command handed over.
TaskEnd TaskWaitResult(int index);
bool TaskIsAlive(int index);
void TaskCloseSlot(int index);
void TaskFreeSlotName(int index);

// Called with the process id of the task that a command line has gone to, before the
// runner waits for it (the job server records which process runs its job). Gives the
// hook it replaces; null for none.
using TaskStartedHook = void (*)(int pid);
TaskStartedHook TaskSetStartedHook(TaskStartedHook hook);
// Called when the task's answer has been read (its status; answered false when it gave
// no readable response), before the response file is deleted, with the returned fields
// in TaskReturnFields(): a record of the outcome made here is never lost between the two.
using TaskEndedHook = void (*)(int status, bool answered);
TaskEndedHook TaskSetEndedHook(TaskEndedHook hook);

// Reads the task's answer (the answer file's, else "vorlane.rsp" in the current directory)
// in the format its first byte says (field format when it is '^', else basic):
// TaskReadFieldResponse or TaskReadBasicResponse.
bool TaskReadResponse(int& status, std::string& message);
// Reads "vorlane.rsp" in the field format. True when it gave a status; message is set
// when it had a message field (cut to 511 characters). Up to kTaskMaxReturnFields further
// fields are kept as the returned fields of the run (TaskReturnFields).
bool TaskReadFieldResponse(int& status, std::string& message);

// An answer a task gives before it links its last output file at its name (so that a task
// killed between the link and its final answer still counts as done) holds this field,
// "<device> <inode> <path>" of that file: it stands only when the file at path is that
// one, and is no answer otherwise (the task was cut short before the link). The field is
// not among the returned fields.
inline constexpr const char* kTaskLinkedOutputField = "AnswerStandsOnceLinked";

// The name/value fields beyond status and message that the last task's response file
// returned, in file order; cleared when a new run starts. The job server takes the values
// its [ReturnParms] section lists from here.
inline constexpr std::size_t kTaskMaxReturnFields = 16;
const std::vector<std::pair<std::string, std::string>>& TaskReturnFields();
void TaskClearReturnFields();
// Reads "vorlane.rsp" in the basic format: a decimal status, then a line of message.
bool TaskReadBasicResponse(int& status, std::string& message);

// The log file of the task that this command line (split into arguments) runs, as the
// task's start-up finds it (task_log.cpp); "" when it has none that can be read.
std::string TaskLogFile(const std::vector<std::string>& args);
// The log's length, -1 when it cannot be told.
long TaskLogSize(const std::string& log);
// The last numbered message ("[n]text") among the log's lines from offset from on; "" when
// none.
std::string TaskLogLastMessage(const std::string& log, long from);

// The channel names of a task of this server: the socket path and the event path, or
// false when a name would reach outside the runtime directory.
bool TaskChannelNames(std::string_view serverName, std::string_view taskName, std::string& pipePath,
                      std::string& eventPath);
// The task name of a program: its file name without directory and extension.
std::string TaskNameOf(std::string_view programName);

// Task operations by program name, over the table above.
// Takes an entry for the program and starts the command line as that task: 0 or -1.
int TaskStartNamed(std::string_view programName, std::string_view commandLine);
// 0 while a live task of that program exists, else -1.
int TaskPoll(std::string_view programName);
bool TaskIsRunning(std::string_view programName);
// -1 when no task of that program lives; else signals it done (TaskSignalDone) and frees
// its entry: 0.
int TaskStop(std::string_view programName);
// Sets the entry's event when its process still runs, then closes its handles: 1.
int TaskSignalDone(int index);
// Always 0: the status of a task is in its response file.
int TaskExitCode(int index);
// The new-console flag: above 0 a task would get a console of its own. Under X there is
// no such thing, so it is kept and reported, without effect. Gives the flag.
int TaskSetNewConsole(int flag);
int TaskGetNewConsole();

// Whether the caller keeps the outcome of its tasks durable itself (the job server: a
// task's answer that a crash of the machine loses before the server has settled it only
// counts the job as cut short, and the server keeps the file named in its record until
// its disposal has reached the disk). The processes started while it is set find
// kTaskOutcomeKeptEnv ("1") in their environment, and their start-up then writes the
// response file "vorlane.rsp" without syncing it (response_writer.cpp). Off by default.
inline constexpr const char* kTaskOutcomeKeptEnv = "QV_TASK_OUTCOME_KEPT";
void TaskSetOutcomeKept(bool kept);
// The file that the answers of the tasks started while the outcome is kept go to in place
// of "vorlane.rsp" (task_answer.cpp), made when missing: kTaskOutcomeKeptEnv then holds
// its path instead of "1". "" for none. False (and none) when it cannot be opened.
bool TaskSetAnswerFile(const std::string& path);
// Its path while it is open, else "".
const std::string& TaskAnswerFile();
// A task has been started or handed a command: the answer file may hold its answer.
void TaskAnswerMayCome();
// The answer in the answer file, when it holds one.
std::optional<std::string> TaskTakeAnswer();
// Deletes "vorlane.rsp" in the current directory and empties the answer file: no answer
// outlives a run.
void TaskRemoveResponse();

// The table, for tests and the benchmark.
const TaskSlot& TaskGetSlot(int index);
int TaskGetHighWater();
// Closes and frees every entry (tasks still alive go on running) and sets the counters
// back; the pipe wait goes back to kTaskPipeWaitMs, the outcome is no longer kept and the
// answer file is closed.
void TaskReset();
// How long a live task may take to take a command (tests shorten it).
void TaskSetPipeWait(int milliseconds);
