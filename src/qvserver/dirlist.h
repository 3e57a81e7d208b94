// DirListing: the regular files of one directory, oldest last-write time first, equal times
// by name byte by byte; directories are never listed.
//
// A listing is read once and then kept up to date name by name (Refresh, Remove): a full
// collector is worked through without reading the directory again for every file, and a
// name that the directory watch reports is looked at alone. The server asks for the members
// of a few fixed patterns (its classes: stop files, control files, data files) in order, so
// each entry is matched against them once, when it is listed.
//
//   what                 held as
//   order                (last-write time, name), one set per class and one for all
//   by name              name -> last-write time
//   by folded name       ASCII lower case name -> name, for patterns matched without case
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class DirListing {
 public:
  // classes: wildcard patterns (matched without case) whose members Find() walks.
  explicit DirListing(std::vector<std::string> classes = {});

  // Reads the directory anew. False (and an empty listing) when it cannot be read.
  bool Load(const std::string& dir);
  // Names that are never listed, whatever the directory holds (the server's own files),
  // nor the temporary files ".<name>.XXXXXX" they are written in.
  void Ignore(std::vector<std::string> names);
  // Looks at one name of the directory Load() read: it is listed at the place its
  // last-write time gives, or dropped when it is gone or is no regular file. True when it
  // is listed now and was not, or moved.
  bool Refresh(const std::string& name);
  // Drops the entry of exactly this name, when there is one.
  void Remove(const std::string& name);
  void Clear();

  // The first member of class k, in order, that accept takes; null when none does. accept
  // may not change the listing.
  const std::string* Find(std::size_t k, const std::function<bool(const std::string&)>& accept) const;
  bool AnyOf(std::size_t k) const { return k < classes_.size() && !classes_[k].members.empty(); }
  // The names matching the wildcard pattern (without case), in order.
  std::vector<std::string> Matching(const std::string& pattern) const;
  // Every name, in order.
  std::vector<std::string> Names() const;
  bool Has(const std::string& name) const { return times_.count(name) != 0; }
  bool Empty() const { return times_.empty(); }
  const std::string& dir() const { return dir_; }

 private:
  // A last-write time in nanoseconds since the epoch.
  using Time = std::int64_t;
  using Key = std::pair<Time, std::string>;
  struct Class {
    std::string pattern;
    std::set<Key> members;
  };
  bool IsIgnored(const std::string& name) const;
  void Insert(const std::string& name, Time t);
  void Erase(std::map<std::string, Time>::iterator it);

  std::string dir_;
  std::vector<Class> classes_;
  std::set<std::string> ignored_;
  std::set<Key> order_;
  std::map<std::string, Time> times_;
  std::multimap<std::string, std::string> folded_;
};
