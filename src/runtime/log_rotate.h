// Log rotation, for the programs whose logs would grow without end (the job server, the
// print agent it runs for every job): past a size the log becomes the newest of a few
// generations kept beside it, "<log without extension>.bak" the newest, then ".bak.1" and
// on, the oldest going.
#pragma once

#include <string>
#include <vector>

// The generations of a log: backup, then backup.1 up to backup.(count-1); count is taken
// between 1 and 999.
std::vector<std::string> LogGenerationNames(const std::string& backup, int count);
// The newest generation's name of a log: its name without extension, then ".bak".
std::string LogBackupNameOf(const std::string& log);

enum class LogRotation { kNotDue, kRotated, kFailed };
// When the log holds more than limit bytes (limit above 0), the older generations move one
// down, then the log becomes the newest (generations, as LogGenerationNames gives them):
// a generation that cannot move is overwritten by the one above it, never lost silently
// from the newest. The move of the log is tried up to tries times; when it fails, error is
// the system's reason and the log stays as it was. Once it moved, this program's own log
// is let go of (LogReopen), so that its next line starts the log anew.
LogRotation LogRotate(const std::string& log, long limit, const std::vector<std::string>& generations, int tries,
                      int& error);

// This program's own log file (not standard output or error), rotated as LogRotate does by
// its INI file's LogFileSize (bytes, default 100000; 0 never) and LogFileCount (default 5),
// each from [Options], else [Vorlane]: for a program that runs once for every job, at its
// end. A rotation that fails is said in the log itself, which grows on.
void LogRotateOwn();
