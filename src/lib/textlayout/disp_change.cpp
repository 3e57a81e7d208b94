// How a display's pending change widens as edits arrive before the next format.
#include "lib/textlayout/disp_change.h"

void qvTextDispChange::Record(ChangeCode type, const qvTextStream* s, unsigned index, unsigned count) {
  if (type_ != ChangeNone) return Other(s, index);
  type_ = type, stream_ = s, index_ = index, count_ = count;
}

void qvTextDispChange::Other(const qvTextStream* s, unsigned index) {
  if (type_ == ChangeNone) {
    type_ = ChangeOther, stream_ = s, index_ = index;
    return;
  }
  if (type_ == ChangeFull || s != stream_) {
    type_ = ChangeFull;
    return;
  }
  type_ = ChangeOther;
  if (index < index_) index_ = index;
}
