/*
 * Builds device commands by appending to a string the caller owns. Numbers are formatted in a
 * stack buffer first, so the string grows only by finished characters. Both FillFormTemplate
 * overloads end in the span one, which alone reports a template that does not fit.
 */
#include "printagent/drivers/device_text.h"

#include <charconv>
#include <span>

#include "runtime/log.h"

namespace drivers {

void AppendInt(std::string& out, int64_t v, bool sign) {
  // Sign and 20 digits of an int64_t; one append, as this runs for every number.
  char buffer[24];
  char* start = buffer;
  if (sign && v >= 0) *start++ = '+';
  auto r = std::to_chars(start, buffer + sizeof buffer, v);
  out.append(buffer, static_cast<std::size_t>(r.ptr - buffer));
}

void AppendIntPadded(std::string& out, int64_t v, int width, bool zeros) {
  char buffer[24];
  const bool negative = v < 0;
  auto r = std::to_chars(buffer, buffer + sizeof buffer, negative ? -v : v);
  const int digits = static_cast<int>(r.ptr - buffer);
  // A '-' counts towards the width. With v = -42 and width 5, digits is 2 and pad 2, giving
  // "-0042" or "  -42"; a pad of 0 or less adds nothing, so a long number is never cut.
  const int pad = width - digits - (negative ? 1 : 0);
  if (zeros) {
    if (negative) out += '-';
    if (pad > 0) out.append(static_cast<std::size_t>(pad), '0');
  } else {
    if (pad > 0) out.append(static_cast<std::size_t>(pad), ' ');
    if (negative) out += '-';
  }
  out.append(buffer, r.ptr);
}

void AppendFixed(std::string& out, double v, int decimals) {
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  // A value needing more than the 64 characters becomes "0"; the buffer is not appended then.
  if (r.ec != std::errc{}) {
    out += '0';
    return;
  }
  out.append(buffer, r.ptr);
}

void AppendBE16(std::string& out, int32_t v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

void AppendLE16(std::string& out, int32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

std::optional<std::string> FillFormTemplate(std::string_view tmpl, std::span<const TemplateArg> args,
                                            const char* what) {
  std::optional<std::string> out = FormatCheckedTemplate(tmpl, args);
  if (!out) MsgReportStr(-3040, what);
  return out;
}

std::optional<std::string> FillFormTemplate(std::string_view tmpl, std::initializer_list<TemplateArg> args,
                                            const char* what) {
  // The list's array lives until this call returns, so the span stays valid.
  return FillFormTemplate(tmpl, std::span<const TemplateArg>(args.begin(), args.size()), what);
}

}  // namespace drivers
