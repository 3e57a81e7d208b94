// A form named by its name in the configured form directory, checked and opened as an
// entry of that directory held open, rather than through its path.
//
// A data file that starts every record with "^form" names its form again for every
// record. Checking the path the general way (realpath) reads each of its names as a link,
// a system call each, and the open walks the path once more. The directory, resolved once
// a job, is held open instead (O_PATH); a form path that is that directory's text, a
// slash and one name is an entry of it. An entry that is no link lies inside the
// directory whatever its path resolves to meanwhile, and the open goes to that same entry
// (openat, O_NOFOLLOW): one fstatat and one openat, and no moment between the check and
// the open in which a link changed on the path could lead the open out of the directory.
// An entry that is a link, or missing, is left to the general check.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "port/file.h"
#include "printagent/merge/form_file_version.h"

// The resolved form directory, open for the entry checks (O_PATH | O_DIRECTORY); closed
// when it goes. Holds nothing when the directory cannot be opened.
class FormDirHandle {
 public:
  FormDirHandle() = default;
  explicit FormDirHandle(const std::filesystem::path& resolvedDir);
  FormDirHandle(FormDirHandle&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  FormDirHandle& operator=(FormDirHandle&& o) noexcept;
  FormDirHandle(const FormDirHandle&) = delete;
  FormDirHandle& operator=(const FormDirHandle&) = delete;
  ~FormDirHandle();

  explicit operator bool() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// The name of the entry of plainDir (IsPlainResolvedDir) that path names as plainDir, a
// slash and one name: no separator, no backslash (which opening by path would map), not
// "." or ".."; empty when path is no such name.
std::string_view FormEntryName(std::string_view path, std::string_view plainDir);

// True when the entry is there and is no link (then it is inside the directory); false
// when it is a link, missing or cannot be asked about, which the general check answers.
// The version of a regular file found so goes to *version (none for anything else).
bool IsPlainFormEntry(const FormDirHandle& dir, std::string_view name, FormFileVersion* version = nullptr);

// The entry opened for reading, without following a link; empty when it cannot be (it
// went, or became a link, since it was checked).
port::File OpenFormEntry(const FormDirHandle& dir, std::string_view name);
