#include "printagent/drivers/output_path.h"

#include <filesystem>

#include "port/paths.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/response.h"

namespace drivers {

namespace {
// A mapped name: a Linux path, whose ':' is a character of the name.
bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// Whether the relative name, its "." and ".." taken as written, climbs above the
// directory it is taken in. Symbolic links inside the output directory are the
// administrator's and are followed as they are.
bool LeavesItsDirectory(const std::string& path) {
  const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
  return !normal.empty() && *normal.begin() == "..";
}
}  // namespace

std::optional<std::string> OutputFilePath(const std::string& path, int* refusal) {
  auto refuse = [refusal](int n) {
    if (refusal != nullptr) *refusal = n;
    return std::nullopt;
  };
  if (IsAbsolute(path)) return path;
  std::string resolved = path;
  const std::string dir = port::MapPath(ProfileGetString("Paths", "OutputPath", ""));
  if (!dir.empty()) {
    if (LeavesItsDirectory(path)) {
      MsgReportStr2(-3045, path.c_str(), dir.c_str());
      return refuse(-3045);
    }
    // An empty name (a unique name's directory left out) is the output directory itself.
    // The "." and ".." that stay inside it are taken out, as they were checked: a symbolic
    // link that a ".." would climb back from is not taken to somewhere else.
    resolved = path.empty() ? dir : (std::filesystem::path(dir) / path).lexically_normal().string();
  }
  // An output directory itself relative would be the collector's again.
  if (RspOutcomeKept() && !IsAbsolute(resolved)) {
    MsgReportStr(-3044, resolved.empty() ? "." : resolved.c_str());
    return refuse(-3044);
  }
  return resolved;
}

}  // namespace drivers
