// Numbers and form templates in device commands.
//
// Every number the drivers put into a device stream goes through std::to_chars, which
// never uses the locale: no decimal comma, no grouping. Command templates that come
// from the compiled form (page-start data, copies commands, set-up strings, epilogues)
// are filled by the checked template formatter: a template whose conversions do not
// match the arguments fails the job with message -3040 instead of sending a command
// nobody meant, or reading an argument that was never given.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "printagent/merge/int_template.h"

namespace drivers {

// Decimal integer; with sign, a '+' in front of values of 0 and more.
void AppendInt(std::string& out, int64_t v, bool sign = false);
// Decimal integer at least width characters wide, padded with zeros (after a '-') or
// blanks in front.
void AppendIntPadded(std::string& out, int64_t v, int width, bool zeros);
// Fixed-point with the given number of decimals ("%.3f").
void AppendFixed(std::string& out, double v, int decimals);
// A 16-bit value as two bytes, high byte first or low byte first.
void AppendBE16(std::string& out, int32_t v);
void AppendLE16(std::string& out, int32_t v);

// A form template filled with the arguments; nothing after reporting -3040 with what
// (the template's name) when the template does not match them.
std::optional<std::string> FillFormTemplate(std::string_view tmpl, std::initializer_list<TemplateArg> args,
                                            const char* what);
std::optional<std::string> FillFormTemplate(std::string_view tmpl, std::span<const TemplateArg> args,
                                            const char* what);

}  // namespace drivers
