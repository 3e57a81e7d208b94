/*
 * Fills an UninstallSettings in one pass from dash to dash; fields without a valid piece keep
 * their defaults, and a repeated letter overwrites the earlier value.
 */
#include "install/uninstall_args.h"

#include <charconv>

namespace install {

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

UninstallSettings ParseUninstallArgs(std::string_view text) {
  UninstallSettings s;
  std::size_t dash = text.find('-');
  while (dash != std::string_view::npos) {
    const std::size_t start = dash + 1;
    // Tested before the next dash is searched for, so a path such as "/usr/bin/Qv-Ctrl Un" stays
    // whole.
    if (start < text.size() && text[start] == 'p') {
      s.programPath = std::string(Trimmed(text.substr(start + 1)));
      break;
    }
    dash = text.find('-', start);
    std::string_view piece = text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
    // "--" or a final dash gives an empty piece, which has no letter to read.
    if (piece.empty()) continue;
    const std::string_view value = Trimmed(piece.substr(1));
    switch (piece[0]) {
      case 's':
        s.silent = true;
        break;
      case 'u':
        s.removeExtraLogs = true;
        break;
      case 'v':
        s.version = std::string(value.substr(0, 3));
        s.versionGiven = true;
        break;
      case 'h': {
        int pid = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), pid);
        // The number must fill the whole value: "12x", 0 or an overflow leaves the pid unset.
        if (ec == std::errc() && end == value.data() + value.size() && pid > 0) s.parentPid = pid;
        break;
      }
      default:
        break;
    }
  }
  return s;
}

}  // namespace install
