// The byte source every picture decoder reads: a file of the print agent's resource
// reader, a plain file of a filter, or bytes in memory (the fuzz targets and tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class ImageByteSource {
 public:
  virtual ~ImageByteSource() = default;
  // Up to n bytes at the position; the number read (0 at the end or on an error).
  virtual std::size_t Read(void* buffer, std::size_t n) = 0;
  // Moves to offset from the start; false for a negative offset or an error.
  virtual bool Seek(int64_t offset) = 0;
  virtual int64_t Tell() = 0;
  // The size in bytes (the position moves to the end), or -1.
  virtual int64_t Size() = 0;

  // Exactly n bytes, or false.
  bool ReadAll(void* buffer, std::size_t n) { return Read(buffer, n) == n; }
  // The next byte, or -1 at the end.
  int ReadByte() {
    uint8_t b = 0;
    return Read(&b, 1) == 1 ? b : -1;
  }
};

// A file opened for reading by its path; closed when it goes.
class ImageFileSource : public ImageByteSource {
 public:
  ImageFileSource() = default;
  explicit ImageFileSource(const std::string& path) { Open(path); }
  ImageFileSource(const ImageFileSource&) = delete;
  ImageFileSource& operator=(const ImageFileSource&) = delete;
  ~ImageFileSource() override { Close(); }

  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  std::size_t Read(void* buffer, std::size_t n) override;
  bool Seek(int64_t offset) override;
  int64_t Tell() override;
  int64_t Size() override;

 private:
  std::FILE* file_ = nullptr;
};

// Bytes held by the caller, who keeps them while the source is in use.
class ImageMemorySource : public ImageByteSource {
 public:
  ImageMemorySource(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t Read(void* buffer, std::size_t n) override;
  bool Seek(int64_t offset) override;
  int64_t Tell() override { return static_cast<int64_t>(pos_); }
  int64_t Size() override {
    pos_ = size_;
    return static_cast<int64_t>(size_);
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};
