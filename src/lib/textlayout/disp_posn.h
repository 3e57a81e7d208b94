// qvTextDispPosn: a stream position that the position items of a display line share. The
// items count their references; the last one to let go deletes it.
#pragma once

#include <cstdint>

#include "lib/richtext/text_posn.h"

class qvTextDispPosn : public qvTextPosn {
 public:
  explicit qvTextDispPosn(const qvTextPosn& p) : qvTextPosn(p) {}
  // Copies position and count.
  qvTextDispPosn(const qvTextDispPosn& o) : qvTextPosn(o), refs_(o.refs_) {}
  qvTextDispPosn& operator=(const qvTextDispPosn& o) {
    qvTextPosn::operator=(o);
    refs_ = o.refs_;
    return *this;
  }
  ~qvTextDispPosn() override = default;

  void AddRef() const { ++refs_; }
  // Drops the count when it is not 0; deletes the object when it was 1.
  void RemoveRef() const {
    if (refs_ == 0) return;
    if (--refs_ == 0) delete this;
  }
  uint32_t Refs() const { return refs_; }

 private:
  mutable uint32_t refs_ = 1;
};
