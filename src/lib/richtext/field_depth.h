// How deep fields nest inside fields while a stream is read or copied: beyond kMax the
// reading or copying raises 18461 instead of recursing further. One thread at a time, as
// everything of a stream.
#pragma once

#include "lib/core/qvexception.h"
#include "lib/richtext/text_ids.h"

class qvTextFieldDepth {
 public:
  static constexpr int kMax = 32;
  qvTextFieldDepth() {
    if (depth_ >= kMax) QvExThrow(qvTextMsg::kFieldsTooDeep);
    ++depth_;
  }
  qvTextFieldDepth(const qvTextFieldDepth&) = delete;
  qvTextFieldDepth& operator=(const qvTextFieldDepth&) = delete;
  ~qvTextFieldDepth() { --depth_; }

 private:
  static inline int depth_ = 0;
};
