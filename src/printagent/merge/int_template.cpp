#include "printagent/merge/int_template.h"

#include <cstdio>
#include <cstring>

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
    std::string format = "%";
    while (i < tmpl.size() && std::strchr("-+ #0", tmpl[i]) != nullptr) format += tmpl[i++];
    for (int n = 0; n < 2 && i < tmpl.size() && tmpl[i] >= '0' && tmpl[i] <= '9'; ++n) format += tmpl[i++];
    if (i < tmpl.size() && tmpl[i] == '.') {
      format += tmpl[i++];
      for (int n = 0; n < 2 && i < tmpl.size() && tmpl[i] >= '0' && tmpl[i] <= '9'; ++n) format += tmpl[i++];
    }
    while (i < tmpl.size() && (tmpl[i] == 'h' || tmpl[i] == 'l')) ++i;
    const char conv = i < tmpl.size() ? tmpl[i] : '\0';
    if (conv == '\0' || std::strchr("diuxXoc", conv) == nullptr || next >= args.size()) {
      out.append(tmpl.substr(start, i - start));  // not a conversion we fill: as written
      continue;
    }
    ++i;
    format += conv;
    const int value = args[next++];
    char buffer[128];  // width and precision are at most 99
    int n;
    if (conv == 'd' || conv == 'i' || conv == 'c')
      n = std::snprintf(buffer, sizeof buffer, format.c_str(), value);
    else
      n = std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<unsigned>(value));
    if (n > 0)
      out.append(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n)
                                                                     : sizeof buffer - 1);
  }
  return out;
}
