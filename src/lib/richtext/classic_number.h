// Numbers in the text forms and markup of the text library: always with '.' as the
// decimal separator, whatever the thread's locale (the core's qvString::Number follows it),
// and refused rather than wrapped when they do not fit.
#pragma once
#include <cstdint>

#include "lib/core/qvstring.h"

namespace qvTextNumber {

// v with at most `decimals` decimals, trailing zeros and a trailing '.' removed.
qvString Decimal(double v, int decimals);
// The whole of text (blanks at both ends allowed) as a decimal number; false otherwise.
bool ParseDecimal(const qvString& text, double& out);
// The leading integer of text: an optional '-' then digits; false when there are none or
// the value does not fit 32 bits.
bool ParseInt(const qvString& text, int32_t& out);

}  // namespace qvTextNumber
