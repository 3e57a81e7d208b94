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

namespace {

// The common templates, whose conversions are all a bare %d, %i or %s: filled without
// the general formatter, to the same bytes. False (out unusable) for any other template,
// which the general formatter then fills or refuses.
bool FillPlainTemplate(std::string_view tmpl, std::span<const TemplateArg> args, std::string& out) {
  // 11 characters hold any int, with its sign.
  out.reserve(tmpl.size() + 11 * args.size());
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < tmpl.size()) {
    const std::size_t pct = tmpl.find('%', i);
    if (pct == std::string_view::npos) {
      out.append(tmpl.substr(i));
      break;
    }
    out.append(tmpl.substr(i, pct - i));
    if (pct + 1 >= tmpl.size()) return false;
    const char conv = tmpl[pct + 1];
    i = pct + 2;
    if (conv == '%') {
      out += '%';
      continue;
    }
    if (next >= args.size()) return false;
    const TemplateArg& arg = args[next++];
    if ((conv == 'd' || conv == 'i') && !arg.isText) {
      AppendInt(out, arg.value);
    } else if (conv == 's' && arg.isText) {
      out.append(arg.text.substr(0, arg.text.find('\0')));
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> FillFormTemplate(std::string_view tmpl, std::span<const TemplateArg> args,
                                            const char* what) {
  std::string plain;
  if (FillPlainTemplate(tmpl, args, plain)) return plain;
  std::optional<std::string> out = FormatCheckedTemplate(tmpl, args);
  if (!out) MsgReportStr(-3040, what);
  return out;
}

std::optional<std::string> FillFormTemplate(std::string_view tmpl, std::initializer_list<TemplateArg> args,
                                            const char* what) {
  return FillFormTemplate(tmpl, std::span<const TemplateArg>(args.begin(), args.size()), what);
}

}  // namespace drivers
