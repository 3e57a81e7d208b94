/*
 * Holds the same set of file entries in several indexes, so that lookups by age, pattern or name
 * need no new directory scan. Load fills them and Refresh re-examines one name; both add through
 * Insert, and single entries leave through Erase, which keep the indexes in step. Refresh builds
 * its path from the directory last given to Load, so Load comes first.
 */
#include "qvserver/dirlist.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "jobdb/wildcard.h"
#include "port/atomic_file.h"

namespace {

std::string FoldAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The literal text a wildcard pattern begins with, folded: every name it matches without
// case begins with it.
std::string LiteralPrefix(const std::string& pattern) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '*' || c == '?') break;
    // An escaped character counts as itself: "Inv\*1*" gives "inv*1". A lone backslash at the end
    // stops the prefix, which only widens the range Matching walks.
    if (c == '\\') {
      if (i + 1 == pattern.size()) break;
      c = pattern[++i];
    }
    out += c;
  }
  return FoldAscii(out);
}

// The last-write time of a regular file (links followed, as a listing sees them), or
// false when it is gone or no regular file.
bool RegularFileTime(int dirFd, const std::string& name, std::int64_t& t) {
  struct stat st {};
  if (::fstatat(dirFd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return false;
  t = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

}  // namespace

DirListing::DirListing(std::vector<std::string> classes) {
  for (std::string& p : classes) classes_.push_back(Class{std::move(p), {}});
}

void DirListing::Clear() {
  order_.clear();
  times_.clear();
  folded_.clear();
  for (Class& c : classes_) c.members.clear();
}

void DirListing::Ignore(std::vector<std::string> names) {
  ignored_ = std::set<std::string>(names.begin(), names.end());
  // Names() returns a copy, so removing entries does not disturb the loop.
  for (const std::string& n : Names())
    if (IsIgnored(n)) Remove(n);
}

bool DirListing::IsIgnored(const std::string& name) const {
  if (ignored_.count(name)) return true;
  // The temporary file an ignored file is written in, which a writer that was killed may
  // leave.
  if (name.size() < 9 || name[0] != '.') return false;
  // Drops the leading dot and the last seven characters: ".job.Ab12Cd" has 11, so substr(1, 3)
  // gives "job".
  const std::string target = name.substr(1, name.size() - 8);
  return ignored_.count(target) != 0 && port::IsTemporaryNameOf(name, target);
}

// The name must not be listed yet: emplace would keep its old time in times_ while order_ gained a
// second key.
void DirListing::Insert(const std::string& name, Time t) {
  times_.emplace(name, t);
  order_.emplace(t, name);
  folded_.emplace(FoldAscii(name), name);
  for (Class& c : classes_)
    if (WildcardCompare(c.pattern.c_str(), name.c_str(), false)) c.members.emplace(t, name);
}

void DirListing::Erase(std::map<std::string, Time>::iterator it) {
  const Key key{it->second, it->first};
  order_.erase(key);
  for (Class& c : classes_) c.members.erase(key);
  // "A.dat" and "a.dat" share one folded key, so only the pair with the exact spelling goes. The
  // entry in times_ goes last, because the iterator is read until then.
  auto [from, to] = folded_.equal_range(FoldAscii(it->first));
  for (auto f = from; f != to; ++f)
    if (f->second == it->first) {
      folded_.erase(f);
      break;
    }
  times_.erase(it);
}

bool DirListing::Load(const std::string& dir) {
  // Cleared before the directory is opened, so a failed open leaves no entries of the previous
  // one.
  Clear();
  dir_ = dir;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  const int fd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || IsIgnored(name)) continue;
    Time t = 0;
    // Gone since it was listed, or no regular file.
    if (!RegularFileTime(fd, name, t)) continue;
    Insert(name, t);
  }
  ::closedir(d);
  return true;
}

bool DirListing::Refresh(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || IsIgnored(name) ||
      name.find('/') != std::string::npos)
    return false;
  Time t = 0;
  std::string path = dir_;
  if (!path.empty() && path.back() != '/') path += '/';
  const bool listed = RegularFileTime(AT_FDCWD, path + name, t);
  auto it = times_.find(name);
  if (it != times_.end()) {
    if (listed && it->second == t) return false;
    // The time is part of the sort key, so a changed file is taken out and inserted again. A
    // vanished one is dropped here, yet the result is false.
    Erase(it);
  }
  if (!listed) return false;
  Insert(name, t);
  return true;
}

void DirListing::Remove(const std::string& name) {
  if (auto it = times_.find(name); it != times_.end()) Erase(it);
}

const std::string* DirListing::Find(std::size_t k, const std::function<bool(const std::string&)>& accept) const {
  if (k >= classes_.size()) return nullptr;
  for (const Key& key : classes_[k].members)
    if (accept(key.second)) return &key.second;
  return nullptr;
}

std::vector<std::string> DirListing::Matching(const std::string& pattern) const {
  const std::string prefix = LiteralPrefix(pattern);
  std::vector<Key> found;
  // For "Inv*.dat" the walk covers just the folded names beginning with "inv"; a pattern starting
  // with a wildcard has an empty prefix and walks them all.
  for (auto it = folded_.lower_bound(prefix); it != folded_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it)
    if (WildcardCompare(pattern.c_str(), it->second.c_str(), false)) found.emplace_back(times_.at(it->second), it->second);
  // The walk yields folded-name order; sorting the keys restores time order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (Key& k : found) names.push_back(std::move(k.second));
  return names;
}

std::vector<std::string> DirListing::Names() const {
  std::vector<std::string> names;
  names.reserve(order_.size());
  for (const Key& k : order_) names.push_back(k.second);
  return names;
}
