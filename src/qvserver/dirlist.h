// DirListing: the file names of one directory, oldest last-write time first, equal times
// by name byte by byte; directories are never listed. One cursor walks it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class DirListing {
 public:
  // False (and an empty listing) when the directory cannot be read.
  bool Load(const std::string& dir);
  void Rewind() { cursor_ = 0; }
  // From the cursor, the next name matching the wildcard (case-insensitive); the cursor
  // moves past it. Null at the end.
  const std::string* NextMatch(const char* pattern);
  // From the cursor on, removes the first entry equal to name (case-sensitive).
  void Remove(const std::string& name);
  bool Empty() const { return names_.empty(); }
  void Clear() {
    names_.clear();
    cursor_ = 0;
  }
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::vector<std::string> names_;
  std::size_t cursor_ = 0;
};
