// A file of the collector opened as a data file: never through a symbolic link, and only
// when the opened file is a regular file with one link. Anybody who may drop files into the
// collector can make a name there; what the name leads to is checked on the opened file,
// not on the name, so that a link cannot make the server (or its log) read a file the
// submitter could not read. Everything after the open (whether a writer still has it, its
// age, its card, what the job's tasks read) is asked of the opened file, never of the name
// again: the name may lead elsewhere a moment later.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "port/file_claim.h"

class CollectorFile {
 public:
  explicit CollectorFile(const std::string& path);
  CollectorFile(const CollectorFile&) = delete;
  CollectorFile& operator=(const CollectorFile&) = delete;
  ~CollectorFile();

  // Why the file is no data file ("" when it is one): a symbolic link, not a regular file
  // (a directory, a pipe, a device, a socket), or a hard link (more than one name). Also
  // "" when it could not be opened for another reason (gone, not readable): opened() says so.
  const std::string& refusal() const { return refusal_; }
  bool opened() const { return fd_ >= 0; }
  // The opened file's descriptor, -1 when none.
  int fd() const { return fd_; }
  // Up to max bytes from the opened file's start; nothing, with errno set, when it is not
  // open or the read failed.
  std::optional<std::string> Head(std::size_t max) const;
  // Whether some process still holds the opened file open for writing (port::file_claim).
  port::WriterState Writer() const { return port::OpenFileWriterState(fd_); }

 private:
  int fd_ = -1;
  std::string refusal_;
};
