/*
 * Decides whether a path lies inside one of the allowed directories and reports a refusal. The
 * list is built anew for each check that needs it; the caller's own directories are tried first,
 * and a match there saves reading the profile.
 */
#include "runtime/trusted.h"

#include <filesystem>

#include "port/paths.h"
#include "runtime/log.h"
#include "runtime/profile.h"

std::vector<std::string> TrustedDirectories() {
  std::vector<std::string> dirs;
  std::filesystem::path ini(port::MapPath(ProfileGetFileName()));
  // An INI name without a directory means the current one.
  dirs.push_back(ini.has_parent_path() ? ini.parent_path().string() : std::string("."));
  std::string list = ProfileGetString("Vorlane", "TrustedPaths", "", 1025);
  std::size_t pos = 0;
  // "a; b;" gives "a" and "b": blanks around a piece are cut off and empty pieces skipped.
  while (pos <= list.size()) {
    std::size_t semi = list.find(';', pos);
    std::string one = list.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
    while (!one.empty() && one.front() == ' ') one.erase(0, 1);
    while (!one.empty() && one.back() == ' ') one.pop_back();
    if (!one.empty()) dirs.push_back(port::MapPath(one));
    if (semi == std::string::npos) break;
    pos = semi + 1;
  }
  return dirs;
}

bool IsTrustedFile(std::string_view path, const std::vector<std::string>& extraDirs) {
  std::string mapped = port::MapPath(path);
  if (port::IsInsideAny(mapped, extraDirs)) return true;
  return port::IsInsideAny(mapped, TrustedDirectories());
}

int TrustedReportRefusal(std::string_view path, std::string_view namedBy) {
  const std::string p(path), by(namedBy);
  MsgReportStr2(-616, p.c_str(), by.c_str());
  return -616;
}
