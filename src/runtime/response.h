// The response file: how a run ended, written once by every agent and read by whoever
// started it.
//
// Field format (the default), one item a line:
//   ^field status
//   <status, signed decimal>
//   ^field message
//   <message text, empty line when none>
//   ^field <name>            extra fields, each followed by its value
//   <value>
// Basic format: "<status>\n<message>" (no line end after the message, no extra fields).
//
// The reader takes the field format. Lines are at most 1,023 characters (longer ones arrive
// as several lines). A value runs over the lines after its "^field" line up to the next line
// that begins with '^', joined with "\n". A line "^file NAME" includes that file in its place,
// up to 10 files deep.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "port/file.h"

void RspSetFileName(std::string_view name);
const std::string& RspGetFileName();
void RspSetFormat(std::string_view value);
bool RspIsBasicFormat();

// Writes the response file in the current format, once per process. True when written;
// false when there was no name or the file could not be written (the name then stays, so a
// later call may succeed).
bool RspWrite(int status, const char* message, const std::vector<std::string>& names = {},
              const std::vector<std::string>& values = {});
bool RspWriteStatus(int status, const char* message);
// The success answer (as RspWrite writes it) given just before the last output file, output,
// is linked at its name, the file's device and inode said with it (runtime/task.h,
// kTaskLinkedOutputField): a runner that finds the task killed after the link takes it for
// done. Written only into the answer file of a runner that keeps the outcome, and no
// substitute for the answer RspWrite gives at the end; false when not written.
bool RspWriteBeforeLink(const char* message, std::vector<std::string> names, std::vector<std::string> values,
                        const std::string& output, unsigned long long device, unsigned long long inode);
bool RspWriteBasic(int status, const char* message);
// Whether a success is synced to the disk (yes unless told): a run that did no work (a
// usage request, a job that printed nothing) clears it, since losing its file cannot fail
// work that was done. A failure is never synced (see response_writer.cpp).
void RspSetDurable(bool durable);
// Whether the program that started this one keeps its outcome durable itself (it put
// kTaskOutcomeKeptEnv into this program's environment, runtime/task.h): the response file
// it reads, "vorlane.rsp" in the current directory, is then written without a sync, and
// into its answer file (answerFile, when it named one: runtime/task_answer.cpp) instead,
// unless that cannot be opened. Set by the start-up; no by default.
void RspSetOutcomeKept(bool kept, std::string answerFile = {});
// The start-up's part: takes kTaskOutcomeKeptEnv out of the environment ("1": kept, an
// absolute path: kept with that answer file), so that it is said to this program alone.
void RspTakeOutcomeKept();
// Whether this program runs as the task of a job server that keeps its outcome (above):
// such a server starts it in its collector, so the current directory is no place for
// the job's output.
bool RspOutcomeKept();

void RspReaderOpen(std::string_view name);
// RspReaderOpen for a file the caller has opened by that name already: read on from where
// it stands, with no second open.
void RspReaderOpenFile(std::string_view name, port::File file);
// 0 with name/value set, or with hasField false when there are no more fields; -602 when
// the file cannot be opened.
int RspReadField(std::string& name, std::string& value, bool& hasField);
void RspReaderClose();
// The next line of the file the reader was opened on (else the program's third
// argument), "^file" includes followed: 0 with a line, 1 when the lines have run out,
// -602 when the file cannot be opened.
int RspReadLine(std::string& line);
// The name given to RspReaderOpen (empty when none).
const std::string& RspReaderFileName();

// Forgets the writer's name and format (tests).
void RspReset();

inline constexpr size_t kRspMaxValue = 1 << 20;  // longer values are cut here
