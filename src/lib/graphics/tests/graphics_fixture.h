// Test support: records in memory (testing/record_stream.h), the message id an operation
// raised, and spans, points and rectangles of unit code 3.
#pragma once

#include "lib/core/qvexception.h"
#include "lib/core/qvgeometry.h"
#include "lib/graphics/testing/record_stream.h"

// The first message id an operation raised; 0 when it raised nothing.
template <class Operation>
uint16_t GfxRaised(Operation operation) {
  try {
    operation();
  } catch (const qvExFull& e) {
    return e.FirstResId();
  }
  return 0;
}

inline qvUnitSpan In3(int32_t v) { return qvUnitSpan(qvUnitSpan::UnitInch, v); }
inline qvCoordPair Pt3(int32_t x, int32_t y) { return {In3(x), In3(y)}; }
inline qvRect Rect3(int32_t l, int32_t t, int32_t r, int32_t b) { return {In3(l), In3(t), In3(r), In3(b)}; }
