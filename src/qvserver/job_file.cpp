#include "qvserver/job_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "qvserver/server_state.h"
#include "qvserver/step_files.h"

namespace {

struct Kept {
  std::unique_ptr<CollectorFile> card;  // the file whose card was read last
  std::unique_ptr<CollectorFile> job;   // the file of the job that runs
  std::string link;                     // its link, "" when none
};

Kept& State() {
  static Kept kept;
  return kept;
}

}  // namespace

void JobFileKeep(std::unique_ptr<CollectorFile> file) { State().card = std::move(file); }

std::string JobFileHandOver(const std::string& name) {
  JobFileRelease();
  Kept& k = State();
  k.job = std::move(k.card);
  ParamSet("@DataFile", "");
  if (!k.job || !k.job->opened()) return {};
  std::string why;
  const std::string dir = ServerPrivateDir("datafile", why);
  if (dir.empty()) return why;
  const std::string link = dir + name;
  const std::string target = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(k.job->fd());
  ::unlink(link.c_str());
  if (::symlink(target.c_str(), link.c_str()) != 0) return link + ": " + std::strerror(errno);
  k.link = link;
  ParamSet("@DataFile", link);
  return {};
}

void JobFileRelease() {
  Kept& k = State();
  if (!k.link.empty()) ::unlink(k.link.c_str());
  k.link.clear();
  k.job.reset();
}

void JobFileRemoveLeftovers() {
  std::string why;
  const std::string dir = ServerPrivateDir("datafile", why);
  if (dir.empty()) return;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(e.path(), ec);
}
