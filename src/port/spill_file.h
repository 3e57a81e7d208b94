// Bytes a process writes once and reads back once, held in memory up to a limit and only
// past it in a temporary file, made at that moment: a small job makes no file at all. The
// file has no name (O_TMPFILE, or unlinked at once), so a process that is killed leaves
// none behind.
// Every file made and removed costs the file system an inode, and on ext4 without a journal
// each later allocation in the same group passes over every inode freed in the last minutes,
// so a busy print server pays for a job's scratch files again in every job after it.
//
// Once the file is made, small writes gather in a buffer of kSpillBuffer bytes before they
// go to it, so that many small writes cost few system calls; one of half the buffer or
// more goes straight to the file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "port/file.h"
#include "port/tempfile.h"

namespace port {

inline constexpr std::size_t kSpillBuffer = 65536;

class SpillFile {
 public:
  // dir "" is the system's temporary directory; the file, if made, is
  // "<dir>/<prefix>XXXXXX". A limit of 0 makes it on the first write.
  SpillFile(std::string_view dir, std::string_view prefix, std::size_t limit);
  SpillFile(SpillFile&&) noexcept = default;
  SpillFile& operator=(SpillFile&& o) noexcept;  // the file this one had goes first
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;
  ~SpillFile() = default;  // the file, if any, goes with it

  // Appends; false (errno set) when the file could not be made or written. After a failure
  // every later write fails too, so that a reader never gets bytes with a hole in them.
  bool Write(std::string_view bytes);
  // Sends what waits in the buffer to the file, if there is one: false (errno set) when it
  // cannot be written, which a writer that reports its failures calls before it is done.
  bool Flush();
  // Everything written, from its start, as a stream of its own: the held bytes (valid while
  // this object lives and takes no write), or the file. Null (errno set) when it cannot be
  // opened.
  File OpenForReading();

  bool spilled() const { return file_.has_value(); }
  // Where the file is, once made (a pattern: the file has no name); "" while the bytes are
  // held.
  std::string path() const { return file_ ? Name() : std::string(); }
  // The pattern of the file's name: for messages.
  std::string Name() const;
  // What is held in memory: everything written, while nothing has spilled.
  std::size_t held() const { return file_ ? 0 : held_.size(); }

 private:

  std::string dir_;
  std::string prefix_;
  std::size_t limit_;
  std::string held_;  // the bytes, or, once spilled, the ones not yet written to the file
  std::optional<TempFile> file_;
  int error_ = 0;  // the errno of the first failure, which every later write gives again
};

}  // namespace port
