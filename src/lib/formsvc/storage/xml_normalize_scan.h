// Block-wise reading for the prolog search: each block keeps the previous block's last
// bytes in front, so a mark of up to four bytes is never split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/platform/stream_file.h"

namespace kivosvc {

class PrologScan {
 public:
  static constexpr uint32_t kBlock = 2048;
  static constexpr size_t kCarry = 3;

  explicit PrologScan(qvStreamFile& stream);
  // Reads the next block; false at the end of the stream.
  bool Next();
  const unsigned char* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  // Where this block's own bytes begin (after the carried ones).
  size_t fresh() const { return fresh_; }
  // The stream offset of data()[0].
  uint64_t start() const { return start_; }

 private:
  qvStreamFile& stream_;
  std::vector<unsigned char> bytes_;
  size_t fresh_ = 0;
  uint64_t start_ = 0;
};

}  // namespace kivosvc
