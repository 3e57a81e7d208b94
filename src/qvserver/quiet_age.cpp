#include "qvserver/quiet_age.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <map>

#include "port/paths.h"

namespace {

struct Sighting {
  off_t size = 0;
  struct timespec mtime {};
  std::chrono::steady_clock::time_point first;
};

// Files dated ahead of the clock, as first seen. Bounded: a flood of such files only makes
// those forgotten count from a later sighting.
constexpr std::size_t kMaxSightings = 4096;

std::map<std::string, Sighting>& Sightings() {
  static std::map<std::string, Sighting> seen;
  return seen;
}

}  // namespace

namespace {

long AgeOf(const std::string& path, const struct stat& st) {
  const std::time_t now = std::time(nullptr);
  auto& seen = Sightings();
  if (st.st_mtime <= now) {
    seen.erase(path);
    return static_cast<long>(now - st.st_mtime);
  }
  const auto steady = std::chrono::steady_clock::now();
  auto it = seen.find(path);
  if (it == seen.end() || it->second.size != st.st_size || it->second.mtime.tv_sec != st.st_mtim.tv_sec ||
      it->second.mtime.tv_nsec != st.st_mtim.tv_nsec) {
    if (it == seen.end() && seen.size() >= kMaxSightings) seen.clear();
    // New, or changed since it was seen: left alone from now on.
    Sighting& s = seen[path];
    s = Sighting{.size = st.st_size, .mtime = st.st_mtim, .first = steady};
    return 0;
  }
  return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(steady - it->second.first).count());
}

}  // namespace

long QuietAgeSeconds(const std::string& path) {
  struct stat st {};
  if (::stat(port::MapPath(path).c_str(), &st) != 0) return -1;
  return AgeOf(path, st);
}

long QuietAgeSeconds(const std::string& path, int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
  return AgeOf(path, st);
}
