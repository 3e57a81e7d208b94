// The URL cache that all print agents on the machine share: a directory of downloaded
// copies, the index "qvurlcch.idx" that maps URLs to copies, and the lock file
// "qvurlcch.lck" that every reader and writer of the index holds (flock) meanwhile.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "port/file_lock.h"

struct UrlCacheEntry {
  std::string url;
  std::string localFile;
  long stored = 0;        // when the line was written, seconds since 1970
  long lastModified = 0;  // the copy's Last-Modified time, 0 when the server sent none
  long size = 0;          // bytes
};

// One index line with its line feed; '"' and '\' in the names are escaped.
std::string FormatIndexLine(const UrlCacheEntry& e);
// Nothing for a line that does not read as an index line (a torn append among them).
std::optional<UrlCacheEntry> ParseIndexLine(std::string_view line);

// True when the directory exists or could be made with its missing parents.
bool CreateDirectoryTree(std::string_view path);

enum class CacheLookup { kFound, kNotFound, kFailed };

class UrlCache {
 public:
  // Makes the directory with its missing parents. Nothing when it cannot be made.
  static std::optional<UrlCache> Open(std::string_view dir, int lockWaitSec);

  const std::string& dir() const { return dir_; }
  std::string IndexPath() const { return dir_ + "/qvurlcch.idx"; }

  // The first usable line of url. A line whose copy is gone is dropped (the URL is then
  // fetched again); a line whose copy is not a plain file of this directory is passed over.
  CacheLookup Lookup(std::string_view url, UrlCacheEntry& found);
  // One write of the whole line under the lock.
  bool Append(const UrlCacheEntry& e);
  // Drops every line of url and deletes the copies they name (only plain files of this
  // directory); keepFile is spared.
  bool Remove(std::string_view url, std::string_view keepFile = {});
  // True when path names a plain file directly inside the cache directory.
  bool IsOwnCopy(std::string_view path) const;

 private:
  UrlCache(std::string dir, int lockWaitSec) : dir_(std::move(dir)), lockWaitSec_(lockWaitSec) {}
  std::optional<port::FileLock> Lock() const;
  bool RemoveLocked(std::string_view url, std::string_view keepFile);
  std::string dir_;
  int lockWaitSec_ = 10;
};
