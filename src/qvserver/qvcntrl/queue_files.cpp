/*
 * Lists the regular files of a directory that match a pattern and orders them by age for display.
 * A caller can check the directory with DirectoryError, turn a refusal into text with
 * DirectoryProblemText, then pass the names from ListDirectoryFiles to MergeFilesByTime, which
 * adds them to one list. Nothing is kept between calls, so files may come or go between the
 * listing and the sorting.
 */
#include "qvserver/qvcntrl/queue_files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <memory>

#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/view_messages.h"
#include "runtime/strutil.h"

namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// A name whose file cannot be read any more sorts as oldest: it is about to go.
struct timespec ModifiedAt(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return st.st_mtim;
}

bool Earlier(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

}  // namespace

bool QueuePatternMatch(const std::string& pattern, const std::string& name) {
  // As a glob this would demand a dot; taken apart, it also matches a name such as README.
  if (pattern == "*.*") return true;
  // Only '*' and '?' are wildcards in the server's patterns: brackets and backslashes are
  // taken as they stand.
  std::string glob;
  for (char c : pattern) {
    if (c == '[' || c == '\\') glob += '\\';
    glob += c;
  }
  return ::fnmatch(glob.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

std::optional<FileList> ListDirectoryFiles(const std::string& directory, const std::string& pattern) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  if (!dir) return std::nullopt;
  const int fd = ::dirfd(dir.get());
  FileList names;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || !QueuePatternMatch(pattern, name)) continue;
    bool regular = e->d_type == DT_REG;
    // Some file systems give no type, and a link tells nothing of its target: fstatat with flags 0
    // follows it, so a link to a regular file counts and a dangling one does not.
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st {};
      regular = ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) names.push_back(name);
  }
  return names;
}

bool DirectoryExists(const std::string& directory) { return DirectoryError(directory) == 0; }

int DirectoryError(const std::string& directory) {
  if (directory.empty()) return ENOENT;
  struct stat st {};
  if (::stat(directory.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

std::string DirectoryProblemText(int missingMsg, const std::string& directory, int error, const std::string& before) {
  const std::string shown = PathShortened(directory);
  if (error == ENOENT || error == ENOTDIR)
    return before.empty() ? ConsoleFormat(ConsoleMsgText(missingMsg), {shown})
                          : ConsoleFormat(ConsoleMsgText(missingMsg), {before, shown});
  return ConsoleFormat(ConsoleMsgText(kMsgDirectoryUnreachable), {shown, std::strerror(error)});
}

void MergeFilesByTime(const std::string& directory, const FileList& names, FileList& target) {
  std::string base = directory;
  if (!base.empty() && base.back() != '/') base += '/';
  struct Entry {
    struct timespec time;
    std::size_t order;
  };
  std::vector<Entry> entries;
  entries.reserve(names.size());
  // Each time is read once before sorting, so a file changing meanwhile cannot make the comparison
  // inconsistent.
  for (std::size_t i = 0; i < names.size(); ++i) entries.push_back({ModifiedAt(base + names[i]), i});
  // The sort covers the new names, not what target already holds, so two calls give two blocks,
  // each in its own order by age.
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    const bool stopA = StrEqualNoCase(names[a.order], "stopserv.msg");
    const bool stopB = StrEqualNoCase(names[b.order], "stopserv.msg");
    if (stopA != stopB) return stopA;
    return Earlier(a.time, b.time);
  });
  for (const Entry& e : entries) target.push_back(names[e.order]);
}
