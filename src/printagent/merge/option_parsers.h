// The small parsers that turn option value texts into numbers, flags, lengths,
// characters and texts. They never fail: a bad value is reported with its message and a
// value is produced all the same, so a job goes on with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// The decimal number read from the start of the text (optional sign, digits), limited to
// the 32-bit range. An empty text or any non-digit after the sign reports -193.
int ParseInt(std::string_view text);
int ParseIntReport(std::string_view text);
// The real number read from the text; characters left over after sign, digits, ".",
// digits, exponent letter (d or e), sign, digits report -193.
double ParseReal(std::string_view text);
// 1 for YES or ON, 0 for NO or OFF (any case); anything else reports -194 and gives 0.
int ParseYesNo(std::string_view text);
// 1 for YES, 0 for NO (any case); anything else reports -280 and gives the default.
int ParseYesNoDefault(std::string_view text, int def);
// At most 9 characters: a trailing letter F, H, M, P, R or T is the macro type (another
// letter reports -217), the digits before it the number (left as it was when none).
void ParseMacroNumber(std::string_view text, char& type, int& number);
// "first/second" of at most 40 characters; an empty or missing side takes its default.
std::pair<int, int> ParseNumberPair(std::string_view text, int firstDefault, int secondDefault);
// Backslash escapes, in place: "\" and up to three decimal digits is that byte; "\U" is
// kept for TranslateEscapedText; "\" and any other character is that character; a
// trailing backslash stays.
void DecodeEscapes(std::string& text);
// The text converted from the INI symbol set into the current field symbol set, with
// "\U+XXXX" escapes as the Unicode characters they name, in at most size - 1 bytes.
std::string TranslateEscapedText(std::string_view text, std::size_t size);
// A length with an optional unit (c centimetres, m millimetres, i inches; inches when
// none) in micro-inches.
int64_t ParseLength(std::string_view text);
// Micro-inches per unit; another letter reports -109 and gives the inch.
double LengthUnitFactor(char unit);
