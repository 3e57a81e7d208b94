// Text to number as the C library's strtod reads it in the "C" locale, whatever locale the
// process runs in: expressions written with a '.' decimal point mean the same everywhere.
#pragma once

#include <cstdint>
#include <string_view>

// Leading white space, an optional sign, then the longest prefix that is a decimal number
// (digits with an optional '.' and exponent), a hexadecimal one ("0x", digits, optional 'p'
// exponent), "inf", "infinity" or "nan"; 0 when no prefix is a number. Out of range gives
// +-infinity or +-0, as strtod does.
double ExprTextToNumber(std::string_view text);

// x truncated toward zero into 32 bits: values beyond the range give the nearest end of
// it, NaN gives 0 (a plain cast would be undefined for them).
std::int32_t ExprTruncToInt32(double x);
