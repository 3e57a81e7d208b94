// Temporary files that are created, never merely named: mkstemp makes the file with a
// name nobody else holds, and this object keeps it open until it is kept or dropped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace port {

class TempFile {
 public:
  // A new empty file "<dir>/<prefix>XXXXXX<suffix>"; dir "" means the system's temporary
  // directory ($TMPDIR, else /tmp).
  static std::optional<TempFile> Create(std::string_view dir, std::string_view prefix,
                                        std::string_view suffix = {});
  // A new file without a name in dir (O_TMPFILE), which a process that is killed leaves
  // nowhere; Link() gives it the name "<dir>/<prefix>XXXXXX" when the caller wants one.
  // Nothing (errno set) when the file system cannot make such a file.
  static std::optional<TempFile> CreateUnnamed(std::string_view dir, std::string_view prefix);
  TempFile(TempFile&& o) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  ~TempFile();  // removes the file unless Keep() was called

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // A name of the open file for a second open of its own ("/proc/self/fd/N"), also of one
  // that has no name.
  std::string SelfPath() const;
  // Appends data where the last write ended; false (errno set) when the file does not
  // take all of it.
  bool Write(std::string_view data);
  // Closes the descriptor and leaves the file in place for the caller.
  std::string Keep();
  // Takes the name away at once and keeps the descriptor, which is then the only way to
  // the file: nothing is left behind, even by a process that is killed. path() still
  // says where it was made. False (errno set) when the name could not be removed.
  bool Unlink();
  // An unnamed file (CreateUnnamed) gets its name, one nobody else holds, which path() then
  // gives; a named file already has one. False (errno set) when it cannot be linked.
  bool Link();
  // Gives the file the name target, which no file may hold: a file that holds it is never
  // replaced (false, errno EEXIST). A named file loses its temporary name. path() then
  // gives target. False (errno set) when it cannot be linked.
  bool LinkAs(const std::string& target);
  bool named() const { return pattern_.empty(); }
  // The file's name, or, for one without a name, the pattern of the name it would get
  // ("<dir>/<prefix>XXXXXX"): for messages, and where the file lives.
  std::string Where() const { return named() ? path_ : pattern_ + "XXXXXX"; }

 private:
  TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
  std::string pattern_;  // "<dir>/<prefix>" of a file not linked yet
  bool keep_ = false;
};

std::string TempDirectory();
// "<dir>/<prefix>XXXXXX", the name pattern TempFile::Create fills in: for messages about a
// file that could not be made.
std::string TempFilePattern(std::string_view dir, std::string_view prefix);

}  // namespace port
