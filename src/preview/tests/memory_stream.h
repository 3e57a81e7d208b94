// Test and fuzz support: a preview stream over bytes in memory. Reads hand out at most
// `piece` bytes at a time and end with the input (or, with `stall`, fail as a time-out
// would); writes are kept.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

#include "preview/receiver.h"

namespace preview::testing {

class MemoryStream : public PreviewStream {
 public:
  explicit MemoryStream(std::string input, std::size_t piece = 4096, bool stall = false)
      : input_(std::move(input)), piece_(piece), stall_(stall) {}
  long Read(char* buffer, std::size_t size, int& error) override {
    if (at_ == input_.size()) {
      if (!stall_) return 0;
      error = EAGAIN;
      return -1;
    }
    const std::size_t n = std::min({size, piece_, input_.size() - at_});
    std::memcpy(buffer, input_.data() + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }
  bool Write(std::string_view data, int&) override {
    written_ += data;
    return true;
  }
  const std::string& written() const { return written_; }

 private:
  std::string input_;
  std::size_t piece_;
  bool stall_;
  std::size_t at_ = 0;
  std::string written_;
};

}  // namespace preview::testing
