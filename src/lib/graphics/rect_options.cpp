// qvGfxRectDrawOptions: comparison and the version 2 record.
#include "lib/graphics/rect_options.h"

#include "lib/graphics/devobj_record.h"
#include "lib/platform/stream_file.h"

// Fields count even where they have no effect: the gradient colours are compared with gradFill_ at
// GradNone, and show flags 1 and 2 differ although both read back as 1.
bool qvGfxRectDrawOptions::operator==(const qvGfxRectDrawOptions& o) const {
  for (int i = 0; i < 4; ++i)
    if (radius_[i] != o.radius_[i] || show_[i] != o.show_[i]) return false;
  return shadowX_ == o.shadowX_ && shadowY_ == o.shadowY_ && gradFill_ == o.gradFill_ && gradStart_ == o.gradStart_ &&
         gradEnd_ == o.gradEnd_ && optionFlag_ == o.optionFlag_;
}

void qvGfxRectDrawOptions::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  RecordVersion(f, 2);
  for (const qvUnitSpan& r : radius_) r.Serialize(f, flags);
  for (int32_t s : show_) f->WriteNum(s);
  shadowX_.Serialize(f, flags);
  shadowY_.Serialize(f, flags);
  f->WriteNum(optionFlag_);
  f->WriteNum(static_cast<int32_t>(gradFill_));
  // This condition must stay the same as in Deserialize, or the reader would look for colours in
  // the wrong place.
  if (gradFill_ != GradNone) {
    gradStart_.Serialize(f, flags);
    gradEnd_.Serialize(f, flags);
  }
  f->EndSerialize();
}

void qvGfxRectDrawOptions::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  const unsigned long version = CheckVersion(f, 2);
  for (qvUnitSpan& r : radius_) GfxReadSpan(r, f);
  for (int32_t& s : show_) {
    int32_t v = 0;
    f->ReadNum(&v);
    s = v != 0;
  }
  GfxReadSpan(shadowX_, f);
  // An older record has nothing more to read, so the remaining fields are set here; otherwise they
  // would keep values from the object's earlier use.
  if (version < 2) {
    shadowY_ = shadowX_;
    optionFlag_ = 1;
    gradFill_ = GradNone;
  } else {
    GfxReadSpan(shadowY_, f);
    int32_t v = 0;
    f->ReadNum(&v);
    optionFlag_ = v != 0;
    int32_t grad = 0;
    f->ReadNum(&grad);
    gradFill_ = static_cast<GraduatedFillCode>(grad);
    // Without a fill the record holds no colours, and gradStart_ and gradEnd_ keep what they had.
    if (gradFill_ != GradNone) {
      gradStart_.Deserialize(f);
      gradEnd_.Deserialize(f);
    }
  }
  f->EndDeserialize();
}
