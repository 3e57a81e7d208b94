// The locks that keep two job servers off one collector and off one server name.
//
// Both are whole-file locks (port::FileLock, flock) that the server holds from its start
// to its end; the lock goes with the process however it ends, so a server killed a
// moment ago never stands in the way of the next one. Whether another server runs is
// told by the lock alone, never by a name, a pid or a socket that may still be seen:
//
//   lock file                                  guards
//   <collector>/qvserver.lock                  the collector: every data file is taken
//                                              by one server (message 345)
//   <runtime dir>/Vorlane/<ServerName>.lock    the name: its wake socket and its record
//                                              of the job in flight (message 342)
//
// The collector's lock file holds "<ServerName> (process <pid>)" of the server that holds
// it, so that the one refused can name it.
#pragma once

#include <optional>
#include <string>

#include "port/file_lock.h"

inline constexpr const char* kCollectorLockFile = "qvserver.lock";

// Takes the lock of the server name; with it, a wake socket left at wake by a server that
// ended is removed. False after message 342 (another server of the name holds it) or 382
// (the lock file cannot be opened).
bool LockServerName(const std::string& name, const std::string& wake, std::optional<port::FileLock>& lock);
// Takes the lock of the collector dir (the current directory when empty) and writes the
// holder's name into it. False after message 345 (another server holds it) or 388 (the
// lock file cannot be opened).
bool LockCollector(const std::string& dir, const std::string& name, std::optional<port::FileLock>& lock);
