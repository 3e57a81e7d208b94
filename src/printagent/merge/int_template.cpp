#include "printagent/merge/int_template.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// Reads the flags, width, precision and length letters of a conversion starting at i
// (just past its '%') into format ("%" and what was read); i ends on the conversion
// letter, or at the end of the template.
void ReadConversionSpec(std::string_view tmpl, std::size_t& i, std::string& format) {
  format.assign(1, '%');
  while (i < tmpl.size() && std::strchr("-+ #0", tmpl[i]) != nullptr) format += tmpl[i++];
  for (int n = 0; n < 2 && i < tmpl.size() && tmpl[i] >= '0' && tmpl[i] <= '9'; ++n) format += tmpl[i++];
  if (i < tmpl.size() && tmpl[i] == '.') {
    format += tmpl[i++];
    for (int n = 0; n < 2 && i < tmpl.size() && tmpl[i] >= '0' && tmpl[i] <= '9'; ++n) format += tmpl[i++];
  }
  while (i < tmpl.size() && (tmpl[i] == 'h' || tmpl[i] == 'l')) ++i;
}

// One integer conversion of format (which ends in its letter) appended to out.
bool AppendIntConversion(std::string& out, const std::string& format, char conv, int value) {
  char buffer[128];  // width and precision are at most 99
  const int n = conv == 'd' || conv == 'i' || conv == 'c'
                    ? std::snprintf(buffer, sizeof buffer, format.c_str(), value)
                    : std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<unsigned>(value));
  if (n < 0) return false;
  // %c of 0 gives a NUL byte, which device commands may carry.
  out.append(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
  return true;
}

}  // namespace

std::string FormatIntTemplate(std::string_view tmpl, std::span<const int> args) {
  std::string out;
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < tmpl.size()) {
    if (tmpl[i] != '%') {
      out += tmpl[i++];
      continue;
    }
    const std::size_t start = i++;
    if (i < tmpl.size() && tmpl[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::string format;
    ReadConversionSpec(tmpl, i, format);
    const char conv = i < tmpl.size() ? tmpl[i] : '\0';
    if (conv == '\0' || std::strchr("diuxXoc", conv) == nullptr || next >= args.size()) {
      out.append(tmpl.substr(start, i - start));  // not a conversion we fill: as written
      continue;
    }
    ++i;
    format += conv;
    AppendIntConversion(out, format, conv, args[next++]);
  }
  return out;
}

std::optional<std::string> FormatCheckedTemplate(std::string_view tmpl, std::span<const TemplateArg> args) {
  std::string out;
  out.reserve(tmpl.size() + 11 * args.size());  // 11 characters hold any int
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < tmpl.size()) {
    const std::size_t pct = tmpl.find('%', i);
    if (pct == std::string_view::npos) {
      out.append(tmpl.substr(i));
      break;
    }
    out.append(tmpl.substr(i, pct - i));
    i = pct + 1;
    if (i < tmpl.size() && tmpl[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::string format;
    ReadConversionSpec(tmpl, i, format);
    if (i >= tmpl.size() || next >= args.size()) return std::nullopt;
    const char conv = tmpl[i++];
    const TemplateArg& arg = args[next++];
    // A bare %d, %i or %s (most device templates, one per field) is filled without
    // printf, to the same bytes.
    if (format.size() == 1) {
      if (conv == 's' && arg.isText) {
        out.append(arg.text.substr(0, arg.text.find('\0')));
        continue;
      }
      if ((conv == 'd' || conv == 'i') && !arg.isText) {
        char digits[16];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, arg.value).ptr);
        continue;
      }
    }
    format += conv;
    if (conv == 's') {
      if (!arg.isText) return std::nullopt;
      // Width and precision apply to the text as printf applies them.
      const std::string text(arg.text);
      const int n = std::snprintf(nullptr, 0, format.c_str(), text.c_str());
      if (n < 0) return std::nullopt;
      std::string piece(static_cast<std::size_t>(n) + 1, '\0');
      std::snprintf(piece.data(), piece.size(), format.c_str(), text.c_str());
      piece.resize(static_cast<std::size_t>(n));
      out += piece;
      continue;
    }
    // strchr finds the terminator too: a NUL in the letter's place is no conversion.
    if (conv == '\0' || std::strchr("diuxXoc", conv) == nullptr || arg.isText) return std::nullopt;
    if (!AppendIntConversion(out, format, conv, arg.value)) return std::nullopt;
  }
  return out;
}
