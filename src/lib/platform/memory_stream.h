// Streams in memory. qvMemoryStreamFile is written like a text file and read back as a
// string or as its bytes; qvFixedMemoryStreamFile reads a block of memory, or the contents
// of a file, as text.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/platform/stream_adapter.h"
#include "lib/platform/stream_file.h"

class qvMemoryStreamFile : public qvStreamFile {
 public:
  static constexpr uint32_t kFirstBlock = 1024;

  // Open for writing as text: a newline is one line feed.
  qvMemoryStreamFile();
  qvMemoryStreamFile(const qvMemoryStreamFile&) = delete;
  qvMemoryStreamFile& operator=(const qvMemoryStreamFile&) = delete;
  ~qvMemoryStreamFile() override;

  // Every line written so far joined by line feeds; the position stays.
  qvString toString();
  // The bytes written so far (no terminator is added).
  operator const char*() const;
  uint32_t Length();

 private:
  struct FreeBlock {
    void operator()(char** cell) const;
  };
  std::unique_ptr<char*, FreeBlock> cell_;  // always the current block's address
  qvFixedMemoryStreamAdapter adapter_;
  qvStreamAdapter handle_;
};

class qvFixedMemoryStreamFile : public qvStreamFile {
 public:
  // Over the caller's text up to its terminator; the memory must outlive the stream.
  explicit qvFixedMemoryStreamFile(const char* text);
  qvFixedMemoryStreamFile(const char* data, uint32_t length);
  // Over a copy of the file's contents.
  explicit qvFixedMemoryStreamFile(const qvString& fileName);
  qvFixedMemoryStreamFile(const qvFixedMemoryStreamFile&) = delete;
  qvFixedMemoryStreamFile& operator=(const qvFixedMemoryStreamFile&) = delete;
  ~qvFixedMemoryStreamFile() override;

 private:
  void Over(const char* data, uint32_t length);

  std::unique_ptr<char[]> copy_;
  std::unique_ptr<qvFixedMemoryStreamAdapter> adapter_;
  std::unique_ptr<qvStreamAdapter> handle_;
};
