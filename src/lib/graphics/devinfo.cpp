// qvGfxDevInfo: the dot size and the fitting of lengths to it.
#include "lib/graphics/devinfo.h"

#include <cmath>

#include "lib/core/qvgeometry.h"
#include "lib/platform/stream_file.h"

// Turns a resolution into a dot size and fits lengths to it. Constructors and Deserialize both go
// through DotsPerInch, which sets the count and the dot size together so that they agree.
// AdjustToDots then snaps or rounds a span to that size as the dot action says.
qvGfxDevInfo::qvGfxDevInfo(const uint16_t& driverType, long dotsPerInch, DotCode action)
    : driverType_(driverType), action_(action) {
  DotsPerInch(dotsPerInch);
}

// Takes a plain int as yes or no: a literal 3 gives DotRound, not DotRoundUnlessExempt.
qvGfxDevInfo::qvGfxDevInfo(const uint16_t& driverType, long dotsPerInch, int round)
    : qvGfxDevInfo(driverType, dotsPerInch, round ? DotRound : DotGrid) {}

qvGfxDevInfo::qvGfxDevInfo(const qvRegObj&) : qvGfxDevInfo() { qvObj::Register(this); }

void qvGfxDevInfo::DotsPerInch(long n) {
  if (n <= 0) n = 1;
  if (n > INT32_MAX) n = INT32_MAX;
  dotsPerInch_ = static_cast<int32_t>(n);
  // 600 dots per inch give a dot size of 120.
  dotSize_.Set(qvUnitSpan::UnitInch, QvRound(72000.0 / static_cast<double>(dotsPerInch_)));
}

void qvGfxDevInfo::AdjustToDots(qvUnitSpan& span, int exempt) const {
  uint32_t action = action_;
  // An exempt length keeps action 3, which matches neither branch below, so the span stays
  // unchanged.
  if (action == DotRoundUnlessExempt && !exempt) action = DotRound;
  if (action == DotGrid) span.Grid(dotSize_);
  else if (action == DotRound) span.Round(dotSize_);
}

void qvGfxDevInfo::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  RecordVersion(f, 0);
  *f << driverType_;
  f->WriteNum(dotsPerInch_);
  f->WriteNum(static_cast<uint32_t>(action_));
  f->EndSerialize();
}

void qvGfxDevInfo::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  CheckVersion(f, 0);
  *f >> driverType_;
  int32_t dots = 1;
  f->ReadNum(&dots);
  uint32_t action = DotRound;
  f->ReadNum(&action);
  f->EndDeserialize();
  // The dot size is not in the record, so it is derived again here.
  DotsPerInch(dots);
  action_ = static_cast<DotCode>(action);
}
