#include "qvserver/passed_over.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "jobdb/wildcard.h"
#include "port/file_claim.h"
#include "qvserver/inflight.h"
#include "qvserver/quiet_age.h"
#include "qvserver/server_state.h"

namespace {

// As long as a file must be left alone before the server takes it (jobcard.cpp).
constexpr long kMisnamedQuietSeconds = 2;

// The files named so far: path -> the stamp they had.
std::map<std::string, std::string>& Named() {
  static std::map<std::string, std::string> named;
  return named;
}

// Names the file unless it was named as it is now.
void Name(const std::string& path, const std::string& why) {
  std::string stamp = InFlightStamp(path);
  auto [it, fresh] = Named().try_emplace(path, stamp);
  if (!fresh && it->second == stamp) return;
  it->second = stamp;
  Report(-350, path, why);
}

std::string Unreadable(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return "it cannot be read";
  }
  const int error = errno;
  std::string why = std::string("it cannot be read: ") + std::strerror(error);
  if (error == EACCES) why += " (a file moved in keeps its owner and group; the server's user must be able to read it)";
  return why;
}

}  // namespace

void NotePassedOver(const std::string& dir, const std::string& name, PassedOver why) {
  if (why != PassedOver::kUnreadable && why != PassedOver::kEmpty) return;
  const std::string path = dir + name;
  if (auto it = Named().find(path); it != Named().end() && it->second == InFlightStamp(path)) return;
  Name(path, why == PassedOver::kEmpty ? "it is empty" : Unreadable(path));
}

void NoteMisnamed(const std::string& dir, const DirListing& listing, const std::vector<std::string>& patterns) {
  std::set<std::string> listed;
  for (const std::string& name : listing.Names()) {
    listed.insert(dir + name);
    if (name.empty() || name[0] == '.') continue;
    bool matched = false;
    for (const std::string& p : patterns) matched = matched || WildcardCompare(p.c_str(), name.c_str(), false);
    if (matched || QuietAgeSeconds(dir + name) < kMisnamedQuietSeconds) continue;
    // A file its producer still writes (under a name to be renamed when it is whole).
    if (port::WriterProbe(dir + name).state() == port::WriterState::kWriting) continue;
    Name(dir + name, "its name does not match [Options] FileSpec " + (patterns.empty() ? "" : patterns.back()));
  }
  // Files gone from the directory are forgotten.
  for (auto it = Named().begin(); it != Named().end();) {
    if (it->first.compare(0, dir.size(), dir) == 0 && listed.count(it->first) == 0)
      it = Named().erase(it);
    else
      ++it;
  }
}
