// The job server qvserver: watches its control and collector directories, reads each data
// file's job card, runs the job's steps as tasks and disposes of the file. One thread; the
// state lives in process globals (server_state.h). The routines return false when the
// server must stop.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "qvserver/dirlist.h"

// Settings (settings.cpp).
bool ServerReadOptions(int argc, char** argv);
void ServerLogInit(const char* programName);
void ServerBanner();
// The log file name in effect ("stdout"/"stderr" for those streams).
std::string LogGetFileName();

// The main program's body (main_loop.cpp): ProgramMain of qvserver calls it.
int ServerMain(int argc, char** argv);
bool StartPipeManager();
void StopPipeManager();
// Notices the end of the pipe manager the server started, says so and starts it again
// (at once, or when a quick end's gap has passed).
void WatchPipeManager();
// The descriptor that turns readable when that pipe manager ends, or -1.
int PipeManagerWaitHandle();
// Milliseconds until an ended pipe manager is due to start again (0: now), -1 when none is.
int PipeManagerRestartDelayMs();
void ServerCleanup();

// Job cards and control files (jobcard.cpp, control.cpp).
// Why ReadJobCardLine passed over a file: its writer may still have it, it cannot be
// read, or it is empty.
enum class PassedOver { kNot, kBusy, kUnreadable, kEmpty };
bool ReadJobCardLine(const std::string& path, PassedOver* why = nullptr);
bool ProcessJobCard();
bool ProcessJob();
class NVList;
bool ReadControlFile(NVList* list, const std::string& path);
bool RunControlJob();

// Job steps (dispatch.cpp, lookup.cpp).
bool DispatchJobSteps(bool reload, bool firstOnly);
bool proctask();
bool LookupPrinter(bool& refused);
bool LookupTask(bool& refused);
bool ReadTaskIni(const std::string& taskName);
bool LookupManagedMemory();
std::string MstPathForPrinterId(std::string_view id);
std::string TempDataFileName(char letter);

// Task launch (launch.cpp, substitute_args.cpp).
bool SubstituteTaskParms();
bool LaunchTask();
bool SpawnTask(const std::string& program, const std::string& parameters);
void ProcessReturnParms();
bool LaunchTableOpen();
void LaunchTableClose();

// Disposal (dispose.cpp).
bool PostJobFiles(const std::string& name, DirListing& listing, long startSize);
// Syncs the directories of the removals not synced yet (inflight.h); false, after message
// 372 naming file (and a disposal fault), when one cannot be synced.
bool SyncRemovedFiles(const std::string& file);
// Moves the files of the listing matching pattern, the data file name among them, from
// one directory to the other without replacing any file there (withReport: nor the data
// file's report); movedName is the data file's name in the target. preferred, when not
// empty, is the name an earlier, interrupted disposal had chosen: taken again when the
// members left are free under it. beforeMoves runs with movedName before anything moves;
// when it returns false nothing moves. False when that or any move failed: the moves stop
// at the first failure, so the data file (moved last) stays where it was.
bool MoveMatchingFiles(const std::string& pattern, DirListing& listing, const std::string& from,
                       const std::string& to, const std::string& name, bool withReport, std::string& movedName,
                       const std::string& preferred = "",
                       const std::function<bool(const std::string&)>& beforeMoves = {});
long LogCurrentSize();
void RotateServerLog();
// The kept generations of the log, newest first: LogBackupName ("QvServer.bak"), then
// ".bak.1" and on, LogFileCount of them in all (at least one).
std::vector<std::string> LogBackupNames();

// Form download (download.cpp).
bool DownloadForms(const char* printer);
struct JMDJobStep;
bool DownloadRow(const JMDJobStep& row);
bool PrinterNameToId(const std::string& name, std::string& id);
