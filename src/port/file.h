// Plain files: RAII handles over stdio, opened through MapPath so that Windows-style names
// from settings work, plus the few whole-file operations the runtime needs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace port {

// Owns one stdio stream; closes it when it goes out of scope. Close() reports whether
// everything written reached the file, which a destructor could not.
class File {
 public:
  File() = default;
  explicit File(std::FILE* f) : f_(f) {}
  File(File&& o) noexcept : f_(o.f_) { o.f_ = nullptr; }
  File& operator=(File&& o) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // mode as for fopen; "b" is implied, line ends are left as they are.
  static File Open(std::string_view path, const char* mode);

  explicit operator bool() const { return f_ != nullptr; }
  std::FILE* get() const { return f_; }
  bool Write(std::string_view data);
  bool Close();

 private:
  std::FILE* f_ = nullptr;
};

// The whole content of a file, or nothing when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(std::string_view path);

bool FileExists(std::string_view path);

// The size and last-write time of a regular file (links followed), as
// std::filesystem::file_size and last_write_time give them, from one stat instead of one
// each; nothing when it is missing, no regular file, or its time is out of their range.
// The path is taken as it is, not mapped.
struct FileStamp {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time;
};
std::optional<FileStamp> RegularFileStamp(const std::string& path);
bool RemoveFile(std::string_view path);
// Makes the directory's entries (names made, renamed and removed in it) reach the disk:
// 0, or the errno value of the open or sync that failed. "" is the current directory.
int SyncDirectory(std::string_view dir);

// Renames from onto to, replacing it; across file systems the file is copied and the
// original removed.
bool MoveFile(std::string_view from, std::string_view to);

}  // namespace port
