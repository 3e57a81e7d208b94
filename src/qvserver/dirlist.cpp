#include "qvserver/dirlist.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "jobdb/wildcard.h"

bool DirListing::Load(const std::string& dir) {
  Clear();
  namespace fs = std::filesystem;
  struct Entry {
    fs::file_time_type time;
    std::string name;
  };
  std::vector<Entry> entries;
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code e2;
    if (!it->is_regular_file(e2)) continue;
    auto t = it->last_write_time(e2);
    if (e2) continue;  // gone since it was listed
    entries.push_back({t, it->path().filename().string()});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.time != b.time) return a.time < b.time;
    return a.name < b.name;
  });
  for (auto& e : entries) names_.push_back(std::move(e.name));
  return true;
}

const std::string* DirListing::NextMatch(const char* pattern) {
  while (cursor_ < names_.size()) {
    const std::string& n = names_[cursor_++];
    if (n == "." || n == "..") continue;
    if (WildcardCompare(pattern, n.c_str(), false)) return &n;
  }
  return nullptr;
}

void DirListing::Remove(const std::string& name) {
  auto it = std::find(names_.begin() + static_cast<long>(std::min(cursor_, names_.size())), names_.end(), name);
  if (it != names_.end()) names_.erase(it);
}
