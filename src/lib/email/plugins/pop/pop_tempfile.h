// The transport's temporary files, over port::TempFile: made exclusive and unnamed (mode
// 0600, nothing left behind on any path, even when the process is killed), kept open from
// writing to reading back. Failures raise 16585 (open), 16648 (short write) and 16584
// (close).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

class qvEmTempFile {
 public:
  qvEmTempFile() = default;
  qvEmTempFile(const qvEmTempFile&) = delete;
  qvEmTempFile& operator=(const qvEmTempFile&) = delete;
  ~qvEmTempFile();

  void Open();
  void Write(std::string_view data);
  // Back to the start for reading; false when the file cannot be read back.
  bool Rewind();
  // Bytes read into buffer (0 at the end); -1 on a failure.
  long Read(char* buffer, std::size_t size);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
};
