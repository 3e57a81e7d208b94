// Logging and numbered messages.
//
// A message number -N (or N) has the text of key "MsgN" in section [Messages] of the
// program's INI file. The text starts with a signed level and a blank. The level decides
// where the substituted text goes:
//   level >= 0                        the status file, when one is named
//   0 <= level < 40, >= kept level    the message kept for the response file
//   level >= verbosity                the log
// A program whose status file tells others its state (the job server: paused, stopping)
// holds the file at the state's line while the state lasts; messages then still reach the
// kept message and the log, but not the status file.
// Log lines are "<date stamp> <program>: <text>\n". A log file that cannot be opened is
// given up at once: the log moves to standard error, where message 6 names the file and
// the system's reason first; no wait and no panic file (RetryOrPanic, PanicWrite stay for
// their callers). A log or status file that opens but does not take the line (a
// full disk) is reported once when the trouble starts, with message 6 naming the file and
// the system's reason, on standard error (and for the log in the status file), not once
// per message; a line that is written again ends that episode.
// Both files are kept open while the program runs (port/kept_file.h): the log is appended
// to with one write a line, the status file rewritten in place, and only when its text
// changes. LogReopen lets go of the log after it was moved away (rotation).
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <deque>
#include <optional>
#include <vector>

#include "port/kept_file.h"

struct MsgCacheEntry {
  int number;
  int level;
  std::string text;
};

enum class LogStream { kNone, kStdout, kStderr };

// The date stamp of the last log line, for the lines after it in the same second (a job
// logs a line for each of its records' forms). Only a format of numbers alone is kept
// (log_stamp.cpp): its text follows from the time and the format, whatever the locale.
struct LogStampMemo {
  std::string format;
  std::tm time{};
  std::string text;
  bool valid = false;
};

struct LogState {
  std::deque<MsgCacheEntry> cache;  // a deque: texts handed out stay put as it grows
  int verbosity = 0;
  int keptLevel = 0;
  int keptNumber = 0;
  std::string keptText;
  int currentLevel = 0;
  bool numbers = true;
  std::string statusFile;
  bool statusHeld = false;  // the status file keeps its line: LogHoldStatus
  std::string programName;
  std::string logFile;
  std::string traceFile;
  std::string dateFormat;
  LogStampMemo stamp;
  LogStream stream = LogStream::kNone;
  int logError = 0;     // the errno value while the log does not take its lines
  int statusError = 0;  // the same for the status file
  std::optional<port::KeptFile> logKept;     // the log file while it is open
  std::optional<port::KeptFile> statusKept;  // the status file while it is open
  std::string statusText;                    // the message text it holds
};

// The log state of the caller: the process's one state, or in the per-thread mode the
// calling thread's own. A thread's state is made on its first use with the defaults of a
// new state, so settings made on the main thread do not reach a thread started later.
LogState& LogGetState();
// Switches the per-thread mode on (the mail programs, whose service thread sets up logging
// of its own) or off (the default). The thread that switches keeps the state it used; on
// switching off, the caller's own state becomes the process's one.
void LogSetPerThread(bool on);
bool LogPerThread();
void LogInit(std::string_view programName);
void LogClose();

void LogSetVerbosity(int n);
void LogSetProgramName(std::string_view name);
void LogSetFile(std::string_view name);
void LogSetTraceFile(std::string_view name);
void LogSetDateFormat(std::string_view format);
void LogSetStatusFile(std::string_view name);
// The next log line opens the log file by its name again.
void LogReopen();
// While held, no message rewrites the status file, which keeps the line last written.
void LogHoldStatus(bool hold);

// The kept message's number (0 when none); its text goes to text.
int LogGetLastMessage(std::string& text);

const std::string& MsgGetText(int n);
// Message n's text without its level, its parameters put in (the messages' own
// substitution, which never reads an inserted value again).
std::string MsgTextWithParams(int n, const std::string& p1, const std::string& p2 = "");
void MsgReport(int n);
// True when a report of message n would reach the log, the status file or the kept
// message at the current settings; a caller that builds a costly text for a message
// below the logged levels asks first.
bool MsgHasEffect(int n);
void MsgReportStr(int n, const char* s);
void MsgReportStr2(int n, const char* s1, const char* s2);
void MsgReportInt(int n, int i);
void MsgReportIntStr(int n, int i, const char* s);
void MsgReportStrInt(int n, const char* s, int i);
void MsgOutput(int n, std::string_view text);

// "<date stamp> <program>: <text>\n" for the current local time. The text is one line
// whatever it holds (LogEscapeText): a name from outside with a line end in it (a
// collector file's, a mail attachment's) cannot start a line that reads as the program's.
std::string LogFormatLine(std::string_view text);
// The text with its control characters written out: "\n" and "\r" for the line ends, "\xHH"
// for the others (a tab stays).
std::string LogEscapeText(std::string_view text);
// The date stamp of t in format (strftime, at most 128 characters), through memo: the
// same text as strftime's.
const std::string& LogStampText(LogStampMemo& memo, const std::string& format, const std::tm& t);
void LogPrint(int level, std::string_view text);
// True when written (or logging is off); false on a short write.
bool LogWrite(std::string_view text);
// Rewrites the status file with the line, unless it is held.
void LogWriteStatus(const std::string& text);
// Message 6 for a log or status file that did not take a line, and its one report on
// standard error.
std::string LogFileFaultText(const std::string& file, int error);
void LogReportFileFault(const std::string& text);
void MsgPrintUsage();

// 1 at once when the stop flag is set, else sleeps and gives 0.
int RetrySleep(int seconds);
// Sleeps and gives 0 while *counter (before this call) is at most max; else writes the
// panic file and gives 1. *counter grows on every call.
int RetryOrPanic(int seconds, int* counter, int max, std::string_view panicText);
int PanicWrite(std::string_view text);

// The boxed start-up banner (seven lines of 73 columns).
void PrintBanner(std::FILE* stream, std::string_view title, std::string_view left, std::string_view right);
// The program's banner on standard output when that is a terminal: a task's or a
// service's standard output goes to its caller's log or the journal, which a banner at
// every start would only fill.
void PrintProgramBanner(std::string_view title, std::string_view left, std::string_view right);
// The banner's lines as code page 437 bytes; PrintBanner writes them as UTF-8. A left text
// that would run into the right one is cut a blank short of it.
std::vector<std::string> BannerLines(std::string_view title, std::string_view left, std::string_view right);
