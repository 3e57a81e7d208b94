// A temporary gzip file: made by mkstemp (mode 0600), held open, and reached by zlib only
// through a duplicate of its descriptor, so no name is ever reopened. Closing the zlib
// handle and removing the file happen on destruction.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>

#include "port/tempfile.h"

namespace kivosvc {

class GzipTemp {
 public:
  GzipTemp();
  GzipTemp(const GzipTemp&) = delete;
  GzipTemp& operator=(const GzipTemp&) = delete;
  ~GzipTemp();

  int fd() const { return file_->fd(); }
  // Opens the zlib handle on a duplicate of the descriptor, from the file's start.
  gzFile Open(const char* mode);
  gzFile handle() const { return gz_; }
  // Closes the zlib handle; a failure (the last write not completed) is raised.
  void Close();
  // Appends bytes at the descriptor's place; a short or failed write is raised.
  void Append(const void* data, uint32_t n);
  [[noreturn]] void RaiseGzip() const;

 private:
  std::optional<port::TempFile> file_;
  gzFile gz_ = nullptr;
};

[[noreturn]] void RaiseSystem(int error);

}  // namespace kivosvc
