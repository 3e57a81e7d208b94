/*
 * Serves the decoders' reads from a stdio stream or from a caller's byte array, each source
 * keeping one position that Read, Seek and Size all move.
 */
#include "imaging/byte_source.h"

#include <cstring>

bool ImageFileSource::Open(const std::string& path) {
  Close();
  file_ = std::fopen(path.c_str(), "rb");
  return file_ != nullptr;
}

void ImageFileSource::Close() {
  // Clearing the pointer afterwards lets Close run again, from Open or the destructor, without a
  // second fclose.
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

std::size_t ImageFileSource::Read(void* buffer, std::size_t n) {
  return n == 0 || file_ == nullptr ? 0 : std::fread(buffer, 1, n, file_);
}

bool ImageFileSource::Seek(int64_t offset) {
  return file_ != nullptr && offset >= 0 && fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

int64_t ImageFileSource::Tell() { return file_ == nullptr ? -1 : static_cast<int64_t>(ftello(file_)); }

int64_t ImageFileSource::Size() {
  if (file_ == nullptr || fseeko(file_, 0, SEEK_END) != 0) return -1;
  return Tell();
}

std::size_t ImageMemorySource::Read(void* buffer, std::size_t n) {
  // Seek may have left the position past the end: with size 10 and position 12, a plain 10 - 12
  // would wrap to a huge unsigned count.
  const std::size_t left = pos_ < size_ ? size_ - pos_ : 0;
  const std::size_t k = n < left ? n : left;
  if (k > 0) std::memcpy(buffer, data_ + pos_, k);
  pos_ += k;
  return k;
}

bool ImageMemorySource::Seek(int64_t offset) {
  if (offset < 0) return false;
  // Past the end is allowed, as for a file: reads there give nothing.
  pos_ = static_cast<std::size_t>(offset);
  return true;
}
