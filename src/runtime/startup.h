// Program start-up: what every program of the suite does before its own ProgramMain.
//
// main() hands argc/argv to StartupInit, which joins the arguments into one text, expands
// "@file" indirect arguments, splits the text again, applies the common "-a" options and
// the [Vorlane] settings of the program's INI file (log, date format, trace, response file
// name and format, build line) and gives the new argument vector back. The "-a" arguments
// stay in the vector; a program's own option reader passes over them. A program started
// by the task runner (kTaskArgsFinalEnv in its environment, task.h) keeps the vector it
// was given: indirect files are expanded only in arguments a person typed.
//
//   option  kind  effect (value = rest of the same argument)
//   -aii    1     the program's INI file (loaded at once)
//   -all    2     log file name; "stdout"/"stderr" select those streams
//   -asn    3     server name (at most 63 characters)
//   -adt    4     a decimal number, kept
//   -arf    5     response file format: "basic" (any case) or the field format
//   -arx    6     response file name; an existing file of that name is deleted
#pragma once

#include <string>
#include <string_view>

enum StartupOptionKind { kOptIni = 1, kOptLog = 2, kOptServer = 3, kOptAdt = 4, kOptRspFormat = 5, kOptRspFile = 6 };

// Each program defines its own; the common main() calls it after start-up.
int ProgramMain(int argc, char** argv);

// 0, or -603 (out of memory) / -604 (indirect file). On success argc/argv are replaced by
// the re-split vector, which this module owns for the rest of the process.
int StartupInit(int* argc, char*** argv);

// Applies every argument of that kind, in order; true when one was found.
bool StartupApplyOptions(int argc, char** argv, int kind);

// Restores the process's own arguments and writes the response file with code and the
// text of "Msg<code>" (signed) or the built-in text.
void StartupReportError(int code);
// A start-up failure that stops the program: into the log and, since the log may be
// what could not be set up, also on standard error as "PROGRAM: text".
void StartupReportFatal(std::string_view text);

// 0..count-1: that argument; -1: argument 2 when there are 3 or more; -2: argument 1 when
// there are 2 or more; -3: the text after "-z" of the first argument that begins "-z".
// nullptr otherwise.
const char* StartupGetArg(int index);

void StartupSetServerName(std::string_view name);
// The server name: "-asn", else [QvServer] ServerName of the INI file, else "ZURAZI".
const std::string& StartupGetServerName();
void StartupSetAdtValue(std::string_view text);
int StartupGetAdtValue();
bool StartupGetStopFlag();
void StartupSetStopFlag(bool on);

// The exit status for a program status: |status| when at most 255, else 255. The
// response file carries the exact status; readers trust it over the exit code.
int ExitCodeFor(int status);

// Forgets all start-up state (tests run many start-ups in one process).
void StartupReset();
