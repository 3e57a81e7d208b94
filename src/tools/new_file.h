// Files the tools make for others to pick up (the job card handler's output, the parsing
// tool's copies): written whole under a temporary name in the target's directory, synced,
// then renamed to a name that no file has yet, never over one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "port/tempfile.h"

class NewFile {
 public:
  // A temporary file in dir ("" the current directory); nothing (errno set) when none
  // can be made. It goes again unless Place succeeds.
  static std::optional<NewFile> Create(const std::string& dir);
  bool Write(std::string_view data);
  // Syncs the file and renames it to name when no file has that name: 0, EEXIST when the
  // name is taken (the file stays, for another name), or the errno value of the failure
  // (also of an earlier Write).
  int Place(const std::string& name);

 private:
  explicit NewFile(port::TempFile tmp) : tmp_(std::move(tmp)) {}
  port::TempFile tmp_;
  int error_ = 0;
  bool synced_ = false;
};
