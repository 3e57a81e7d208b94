// The job in flight: a durable record of the data file whose job is running, so that a
// server started again after a crash knows which file's task was cut short, and what it
// ran, instead of running the job a second time.
//
// The record is written before every task of a data file's job starts, again when the
// file's disposal begins, and emptied when the disposal is done. It is rewritten in place
// in a file of two slots (slot_file.h), never seen half written. Only the first must reach
// the disk before anything else happens (one fdatasync): a later record lost with the
// machine leaves the one before it, whose outcome (the job counted as cut short, or the
// file found gone) never runs the job again. Later records are written unsynced, which a
// stop of the server alone never loses. A record synced for the next job must never stand
// beside a file that was done but whose disposal the machine lost (it would be run again):
// a disposal that moves the file reaches the disk (its directories synced) before the next
// file is taken; a file deleted stays named in every record ("removed") until its
// directory is synced, for many files at once (InFlightNoteRemoved below). The task's
// answer is kept here, not in its response file, which the tasks of the server write
// unsynced (runtime/task.h, TaskSetOutcomeKept): lost with the machine before the
// disposal, the job counts as cut short.
//
//   task not started      -> the job's first task: the file stays in the collector and is
//                            run again; a later task: as one that ran
//   task ran or running   -> the next server waits for the task's process when it still
//                            runs; when that was the job's last step and its response file
//                            says success (its output file, when it names one, there), the
//                            file is disposed of as printed, else as failed, with a report
//                            that names the task's command line and its output file; the
//                            step temporary files go either way
//   disposal begun        -> the next server finishes the disposal with the job's recorded
//                            outcome, into the same name of the error directory
//
//   record layout: one "key value" line each, values with "\\" and line ends escaped; an
//   empty record: no job in flight
//   dir        the directory the data file was taken from (with its separator)
//   name       the data file's name in it
//   stamp      its size and last-write time, so a later file of that name is not taken for it
//   logsize    the server log's size when the job began (-1: no log)
//   printer    JobPrinterName, for the error job
//   command    the command line of the job's last task
//   output     that task's output file ("" when it names none)
//   final      "yes" when that task is the job's last step (no later step of the job
//              database can follow it, and it is no job card handler)
//   first      "yes" when that task is the job's first: no task of the job ran before it
//   handler    "yes" when that task is the job card handler (QvNoJob) of a file without a
//              card: its answer of success ends the job unless it hands a job card back
//   ended      the status the task answered, once read (before its response file goes)
//   outfile    the OutputFileName it returned with that answer
//   said       the message it answered
//   settled    "yes" once a server started again has looked for the task's answer: a
//              response file found later is another task's
//   task       what that server found of a task without an answer: "unstarted" (the
//              stopped server had not handed the command line on), "unanswered" (it ran
//              and ended without one), "running" (it still ran after the wait)
//   temp       a step temporary file of the job (one line each)
//   disposing  "yes" once the disposal began; then
//   failed     the job's TaskFailed
//   message    the job's SpawnMessage
//   target     the data file's name in the error directory (a failed job)
//   removed    a file that a disposal deleted (its directory, with its separator), whose
//              removal has not been synced yet; then
//   removedname   its name, and
//   removedstamp  its size and last-write time (as stamp); any record may hold several,
//              the empty one too
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct InFlightJob {
  std::string dir;
  std::string name;
  std::string stamp;
  long logSize = -1;
  std::string printer;
  std::string command;
  std::string output;
  bool final = false;
  bool first = false;
  bool handler = false;
  std::vector<std::string> temps;
  bool ended = false;
  int endStatus = 0;
  std::string endOutput;
  std::string endMessage;
  bool settled = false;
  std::string task;  // "unstarted", "unanswered", "running" or ""
  bool disposing = false;
  bool failed = false;
  std::string message;
  std::string target;
  bool written = false;  // on disk (not part of the record)
};

// Where this server instance keeps the record ("" when the server name cannot name a file).
std::string InFlightPath();
// The answer file of this server's tasks (runtime/task_answer.cpp) beside the record:
// "<name>.answer"; "" when the server's name gives no record.
std::string InFlightAnswerPath();
// The data file's size and last-write time as text ("" when it does not exist).
std::string InFlightStamp(const std::string& path);
// Writes the record whole, synced to the disk when durable; false (and message 380, whose
// text goes to failure when given) when it cannot be written.
bool InFlightWrite(InFlightJob& job, bool durable, std::string* failure = nullptr);
std::optional<InFlightJob> InFlightRead();
void InFlightRemove();
// At a clean end of the server: with no job in flight, no removal left to sync and no task
// named, the record, the record of the running task and the answer file are closed and
// removed (a server of that name started later makes them again). False when they stay.
bool InFlightRemoveFiles();

// Files deleted by the disposals of jobs whose task ran, whose removal may not be on the
// disk yet. A stop of the machine could bring such a file back, and it would be run again,
// once the record no longer named its job; so every record written names them, until
// their directories are synced. That is done for many files at once: when kMaxRemoved are
// noted (or their text would crowd the record), before the server waits, and before it
// ends; a server started again first removes those still there unchanged.
inline constexpr std::size_t kMaxRemoved = 16;
// Notes the file (dir with its separator); stamp as InFlightStamp gave it before the file
// was deleted.
void InFlightNoteRemoved(const std::string& dir, const std::string& name, const std::string& stamp);
// Whether the noted removals should be synced now.
bool InFlightRemovedDue();
// Syncs the directories of the noted removals and forgets them: 0, or the errno value of
// the directory that could not be synced (named in failedDir), the removals then kept.
int InFlightSyncRemoved(std::string& failedDir);
// At start-up, before any record is written: takes the removals the last record names,
// removes those files still there with the stamp they had, and syncs their directories:
// 0, or the errno value of what failed (the file or directory named in failedPath).
int InFlightRedoRemoved(std::string& failedPath);

// The task that runs now, of a data file's job or of the server's own jobs: a second small
// record beside the job in flight ("<server>.task", one line "pid start dir\tcommand",
// empty when no task runs), so that a server started after a crash waits for the task it
// left, which would otherwise answer into the directory while the next task runs there.
// It is written with pid 0 before the command line goes to a task, for a data file's job
// synced to the disk: a record that does not name the command line of the job in flight
// says that its task never started, and one that names it, with pid 0 or a process, that
// it may have started (it may have read the data file and printed).
struct RunningTask {
  int pid = 0;
  unsigned long long start = 0;  // ProcessStartTime
  std::string dir;               // its working directory, with its separator
  std::string command;
};
// Synced when durable; false (and message 380, whose text goes to failure when given) when
// a durable record cannot be written.
bool RunningTaskWrite(const RunningTask& task, bool durable = false, std::string* failure = nullptr);
std::optional<RunningTask> RunningTaskRead();
void RunningTaskClear();

// At start-up, before any task runs: waits (bounded) for the task a crashed server left
// running; the answer of the task of the job in flight goes into its record, a response
// file that another task left is removed.
void SettleInFlightTask();
// Then: the data file a crashed server left in flight, disposed of as its record and its
// task's answer say. False when the disposal failed and the server must stop.
bool RecoverInFlightJob();
// Removes the temporary files ".<name>.XXXXXX" that a writer of the file killed half way
// left beside it (port/atomic_file.h).
void RemoveWriterLeftovers(const std::string& file);

// A job card handler's answer of success (status 0, these returned fields) ends its job:
// it hands no job card back (a "jobcard" field beginning with "_") to run the file again.
// The record's task is then the job's last.
void InFlightNoteHandlerAnswer(InFlightJob& job, int status,
                               const std::vector<std::pair<std::string, std::string>>& fields);
