// Formatting of device command templates that come from a compiled form.
#pragma once

#include <span>
#include <string>
#include <string_view>

// Formats tmpl with integer arguments, taken in order: %d %i %u %x %X %o and %c, with
// the flags "-+ #0", a width and a precision of at most two digits each and the length
// letters h and l (ignored); "%%" is a percent sign. Any other conversion, and any
// conversion past the last argument, is copied as it stands: a template read from a file
// can never make the formatter read an argument it was not given.
std::string FormatIntTemplate(std::string_view tmpl, std::span<const int> args);
