// The locks that keep two job servers off one collector and off one server name.
//
// Both are flock locks that the server holds from its start to its end; a lock goes with
// the process however it ends, so a server killed a moment ago never stands in the way of
// the next one. Whether another server runs is told by the lock alone, never by a name, a
// pid or a socket that may still be seen:
//
//   locked                                     guards
//   the collector directory itself             every data file is taken by one server
//                                              (message 345); nothing is added to the
//                                              directory
//   <runtime dir>/Vorlane/<ServerName>.lock    the name: its wake socket and its record
//                                              of the job in flight (message 342)
//
// The holder of a collector's lock writes "<ServerName> (process <pid>)" into
// <state dir>/qvserver/collector-<device>-<inode>.holder, so that the server refused can
// name it; the file only names, it decides nothing.
#pragma once

#include <optional>
#include <string>

#include "port/file_lock.h"

// A flock on a directory, let go of when the object goes (or the process ends).
class DirectoryLock {
 public:
  DirectoryLock() = default;
  explicit DirectoryLock(int fd) : fd_(fd) {}
  DirectoryLock(DirectoryLock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  DirectoryLock& operator=(DirectoryLock&& o) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock();

 private:
  int fd_ = -1;
};

// Takes the lock of the server name; with it, a wake socket left at wake by a server that
// ended is removed. False after message 342 (another server of the name holds it) or 346
// (the lock file cannot be opened).
bool LockServerName(const std::string& name, const std::string& wake, std::optional<port::FileLock>& lock);
// Takes the lock of the collector dir and records the holder's name. False after message
// 345 (another server holds it) or 346 (the directory cannot be opened).
bool LockCollector(const std::string& dir, const std::string& name, DirectoryLock& lock);
