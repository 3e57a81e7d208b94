// Short names of qvUnitSpan's unit codes, for the tables of cases that convert and compare
// spans.
#pragma once

#include "lib/core/qvunitspan.h"

inline constexpr auto kIn = qvUnitSpan::UnitInch, kMicro = qvUnitSpan::UnitInchMicro, kCm = qvUnitSpan::UnitCentimetre,
                      kFine = qvUnitSpan::UnitPointFine, kMm = qvUnitSpan::UnitMillimetre, kPt = qvUnitSpan::UnitPoint,
                      kMp = qvUnitSpan::UnitMillipoint, kNone = qvUnitSpan::UnitNone;
