// The work directory, its displayable files, their time stamps, and the purge.
#include "preview/viewer_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "port/clock.h"
#include "port/paths.h"
#include "runtime/strutil.h"

namespace preview {

namespace fs = std::filesystem;

int MakePrivateDirectory(const std::string& dir) {
  // A directory that already exists is no failure yet: it must pass the same checks as one just
  // made.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  struct stat st {};
  // lstat examines the name itself, so a link to a directory is seen as a link and refused with
  // ENOTDIR, as is a directory owned by another user.
  if (::lstat(dir.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return ENOTDIR;
  // Only the user's own directory gets this far, so its mode can be corrected, say from 0755. This
  // also puts back bits that the umask took from mkdir's 0700.
  if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) return errno;
  return 0;
}

namespace {

std::string AbsoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  // A relative value counts as unset, since its meaning would change with the current directory;
  // the callers then try their next choice.
  return v && *v == '/' ? std::string(v) : std::string();
}

}  // namespace

std::string UserRuntimeDir() {
  if (std::string v = AbsoluteEnv("QV_RUNTIME_DIR"); !v.empty()) return v;
  if (std::string x = AbsoluteEnv("XDG_RUNTIME_DIR"); !x.empty()) return x + "/vorlane";
  return "/tmp/vorlane-" + std::to_string(::geteuid());
}

std::string UserStateDir() {
  if (std::string v = AbsoluteEnv("QV_STATE_DIR"); !v.empty()) return v;
  if (std::string x = AbsoluteEnv("XDG_STATE_HOME"); !x.empty()) return x + "/vorlane";
  if (std::string h = AbsoluteEnv("HOME"); !h.empty()) return h + "/.local/state/vorlane";
  return "/tmp/vorlane-state-" + std::to_string(::geteuid());
}

int MakeUserDirectory(const std::string& dir) {
  std::error_code ec;
  // The error is not looked at here: if a parent is still missing, the mkdir that follows fails
  // and supplies the errno. Only the last directory is made private, not the parents created here.
  fs::create_directories(fs::path(dir).parent_path(), ec);
  return MakePrivateDirectory(dir);
}

WorkDirResult MakeWorkDirectory() {
  WorkDirResult r;
  std::string cache;
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/') cache = x;
  else if (const char* h = std::getenv("HOME"); h && *h == '/') cache = std::string(h) + "/.cache";
  std::string base = cache.empty() ? std::string() : cache + "/vorlane";
  // ENOENT stands for having no usable cache location; the item of error 15 is then empty.
  int code = cache.empty() ? ENOENT : 0;
  if (code == 0) {
    std::error_code ec;
    fs::create_directories(cache, ec);
    code = MakePrivateDirectory(base);
  }
  if (code != 0) {
    r.error = 15;
    r.item = base;
    r.code = code;
    base = UserRuntimeDir();
    MakeUserDirectory(base);
  }
  r.dir = base + "/QvPreview";
  if (int c = MakePrivateDirectory(r.dir); c != 0) {
    // The first error is the one kept. After error 15 a failure to make QvPreview still moves the
    // result to its parent, but is not reported separately.
    if (r.error == 0) {
      r.error = 16;
      r.item = r.dir;
      r.code = c;
    }
    r.dir = base;
  }
  return r;
}

bool IsDisplayable(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: in "/a.b/file" the dot is at 2 and the
  // slash at 4, so the file has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string_view ext = std::string_view(path).substr(dot);
  for (std::string_view known : {".pdf", ".htm", ".html", ".txt", ".out", ".emf", ".ps"})
    if (StrEqualNoCase(ext, known)) return true;
  return false;
}

std::vector<std::string> DisplayableFiles(const std::string& dir) {
  std::vector<std::pair<fs::file_time_type, std::string>> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    // is_regular_file follows links, so a link to a regular file passes it and needs the second
    // test to be left out.
    if (!e.is_regular_file(ec) || e.is_symlink(ec)) continue;
    const std::string path = e.path().string();
    if (!IsDisplayable(path)) continue;
    found.emplace_back(e.last_write_time(ec), path);
  }
  // Pairs compare by time first and then by path, so files with equal times still come in a fixed
  // order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto& [time, path] : found) paths.push_back(std::move(path));
  return paths;
}

ViewStamp StampOf(std::time_t seconds, int milliseconds) {
  const std::tm t = port::LocalTime(port::Clock::from_time_t(seconds));
  return ViewStamp{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, milliseconds};
}

std::optional<ViewStamp> FileStamp(const std::string& path) {
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME, &sx) != 0) return std::nullopt;
  // The mask tells which times the file system really supplied; without the birth bit that field
  // holds nothing usable.
  const statx_timestamp& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
  return StampOf(static_cast<std::time_t>(t.tv_sec), static_cast<int>(t.tv_nsec / 1000000));
}

std::vector<std::string> PurgeOldFiles(const std::string& dir, std::time_t now) {
  // Midnight of the day two days before today, local time: a file last written before it
  // is more than 2 days old by date.
  std::tm limit = port::LocalTime(port::Clock::from_time_t(now));
  // The day may fall to zero or below; mktime carries it into the month before. From 1 March, day
  // -1 becomes 27 February, or 28 February in a leap year.
  limit.tm_mday -= 2;
  limit.tm_hour = limit.tm_min = limit.tm_sec = 0;
  // Lets mktime work out daylight saving for the target day, which may differ from today's.
  limit.tm_isdst = -1;
  const std::time_t cut = std::mktime(&limit);
  std::vector<std::string> deleted;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    struct stat st {};
    // With now on the 10th at 15:00 the cut is the 8th at 00:00: a file written on the 7th at
    // 23:59 goes, one written exactly at the cut stays.
    if (::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_mtime >= cut) continue;
    if (::unlink(e.path().c_str()) == 0) deleted.push_back(e.path().filename().string());
  }
  std::sort(deleted.begin(), deleted.end());
  return deleted;
}

}  // namespace preview
