// A file a program keeps open while it runs and writes many small texts into: its log
// and its status file. Opening, writing and closing for every line cost three system calls
// and a path look-up each; a kept file costs one write.
//
// Two ways of writing:
//  - Append: the file is opened with O_APPEND, so each text lands whole at the end even
//    when another process appends to the same file; one write(2) a text.
//  - Replace: the file holds one record, rewritten in place at offset 0 with a single
//    pwrite(2), then cut to the record's length when the old one was longer. The file is
//    never empty or renamed, and a reader that takes the first line always finds a whole
//    line (the old or the new one: a record ends with its line end, and what follows it
//    for the moment between the write and the cut is what a first-line reader ignores).
//    A write the disk does not take whole puts the old record back (its blocks are the
//    file's already, so a full disk takes it), so the file keeps the last whole record.
//    Linux does not make a read atomic against a write of the same pages: a reader that
//    must not see a record half rewritten takes it with ReadSettled.
//
// A kept file is opened through MapPath, close-on-exec (a task started meanwhile does not
// inherit it), and made when missing, never truncated when opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace port {

class KeptFile {
 public:
  enum class Mode { kAppend, kReplace };

  KeptFile() = default;
  KeptFile(KeptFile&& o) noexcept;
  KeptFile& operator=(KeptFile&& o) noexcept;
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;
  ~KeptFile();

  // Nothing, with errno set, when the file cannot be opened or made.
  static std::optional<KeptFile> Open(std::string_view path, Mode mode);

  // Appends data (kAppend) or makes it the file's whole content (kReplace). False with
  // errno set on a short or failed write.
  bool Write(std::string_view data);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // True when the file was removed (or replaced by a rename) since it was opened: what is
  // written now reaches no file that a reader can open by the name. Asked before every
  // write to a log, so it asks for the link count alone (kept_file.cpp says why).
  bool Gone() const;

 private:
  int fd_ = -1;
  Mode mode_ = Mode::kAppend;
  std::size_t length_ = 0;  // kReplace: the length of what the file holds
  std::string record_;      // kReplace: the last whole record, put back after a failure
};

// The size of the file at path (taken as it is, not through MapPath), asked without its
// times as Gone asks (a size asked through stat makes the next line written to a kept log
// cost an inode write); nothing when it cannot be told.
std::optional<std::uint64_t> SizeOfFile(const std::string& path);

// The first maxBytes of the file at path, read until two reads in a row agree and hold a
// line end (at most a few dozen times), so that a record rewritten in place meanwhile is
// had whole; nothing when the file cannot be opened.
std::optional<std::string> ReadSettled(std::string_view path, std::size_t maxBytes);

}  // namespace port
