// Random texts and fallback units through qvUnitSpan::SetFromText: either a span whose
// text reads back to the same count, or error 17107, never anything else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/core/qvunitspan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the fallback: one of the units, none, or an invalid code.
  static constexpr uint32_t kFallbacks[] = {0, 1, 2, 3, 17, 19, 35, 255, 4, 200};
  const auto fallback = static_cast<qvUnitSpan::UnitCode>(kFallbacks[data[0] % std::size(kFallbacks)]);
  std::u16string text;
  for (size_t i = 1; i < size; ++i) text += static_cast<char16_t>(data[i]);
  qvUnitSpan span;
  try {
    span.SetFromText(qvString(text.c_str(), static_cast<uint32_t>(text.size())), fallback);
  } catch (const qvExFull& e) {
    if (e.FirstResId() != qvUnitSpan::kUnitError) __builtin_trap();
    return 0;
  }
  // A unit that a text names prints and parses back to the same count (eight decimals
  // hold every unit's step). Codes 0 and 2 come only from the fallback: their names read
  // back as codes 3 and 19.
  if (span.Units() == qvUnitSpan::UnitInchMicro || span.Units() == qvUnitSpan::UnitPointFine) return 0;
  qvString printed;
  span.Text(printed, 8, 1);
  qvUnitSpan back;
  back.SetFromText(printed, qvUnitSpan::UnitNone);
  if (back.Units() != span.Units() || back.Value() != span.Value()) __builtin_trap();
  return 0;
}
