// Field pictures: how a field's picture is read. A picture is one of
//   num<mask>, <mask> of a numeric field   number mask or "@" currency picture, with an
//                                          optional "[NAME]" currency set in front
//   sap...                                 one trailing blank
//   clause|clause|...                      date, time or text pictures, tried in order
// Named currency sets are read from the INI section "Currency_NAME" on first use and
// kept for the life of the process (a later change of the INI file is not seen); a set
// that fails to load is tried again on its next use.
#pragma once

#include <string>
#include <string_view>

#include "printagent/drivers/driver_services.h"
#include "printagent/merge/options.h"

inline constexpr int kPictureKindClauses = 0;
inline constexpr int kPictureKindNumeric = 1;
inline constexpr int kPictureKindSap = 5;
// Longest picture taken from a field, and longest currency set name.
inline constexpr std::size_t kMaxFieldPicture = 255;
inline constexpr std::size_t kMaxCurrencyName = 16;

// Formats the value of the current field by its picture when picture formatting is on.
// 0, the substitution's error, or -99 (message -4).
int FormatFieldWithPicture(TextHolder& value);
// Formats the value in place by a picture; a picture that does not fit is reported
// (-156) and leaves the value unchanged. 0, or -99 when memory runs out.
int FormatByPicture(TextHolder& value, std::string_view picture, int length, int kind);
// Message -156 with "<unknown>" and the current page number.
void ReportPictureError();

// Appends the currency set of section "Currency_" + name. 0, or -99 after a reported
// error (-26 no section or no keys, -27 a key without a value).
int LoadCurrencySet(std::string_view name);
// The stored set of that name (exact comparison), or null.
const CurrencySettings* FindCurrencySet(std::string_view name);
// Forgets every stored set (tests).
void ClearCurrencySets();
