// Files that another process reads are written whole or not at all: the text goes to a
// temporary file in the target's directory, which Commit() flushes (fsync when durable)
// and renames over the target. Until then readers see the old file or none; a writer that
// fails or is destroyed uncommitted leaves no trace. Where the file system can make one,
// the temporary file has no name until the commit links it as ".<name>.XXXXXX" just for
// the rename, so that even a writer that is killed leaves nothing; elsewhere it is made
// under that name from the start. A file for a name no file holds yet (OpenNew) is linked
// at that name directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "port/tempfile.h"

namespace port {

// Whether name is the temporary name ".<target>.XXXXXX" (six letters or digits) that a
// writer of the file named target uses in the same directory.
bool IsTemporaryNameOf(std::string_view name, std::string_view target);

class AtomicFile {
 public:
  // Nothing when no temporary file can be made beside path; errno then says why. The file
  // gets mode under the umask (0600 for a file only its owner may read).
  static std::optional<AtomicFile> Open(std::string_view path, unsigned mode = 0666);
  // For rewriting a file in place of its old self: a symbolic link is followed, so the
  // link stays and its target gets the new text, and the new file keeps the old one's
  // permission bits and group (a file that does not exist yet is made as Open makes it).
  static std::optional<AtomicFile> OpenReplacing(std::string_view path);
  // For a name that no file holds yet (a unique name chosen for the file): the commit links
  // the file at the name, without a rename, and fails (EEXIST) when a file took the name
  // meanwhile, which it never replaces.
  static std::optional<AtomicFile> OpenNew(std::string_view path, unsigned mode = 0666);
  // The file the text will land in (the link's target for OpenReplacing).
  const std::string& target() const { return target_; }
  // The temporary file's descriptor: for a writer that reads back what it wrote (none of
  // it is the target's until the commit), and for the file's identity (it keeps its inode
  // when the commit links it).
  int fd() const { return tmp_.fd(); }

  bool Write(std::string_view data);
  // Rewrites bytes already written at an absolute offset, leaving the position of the
  // next Write where it was (formats that patch a place holder once its value is known).
  bool WriteAt(std::uint64_t offset, std::string_view data);
  // Makes the written text the file's content; false (and the target untouched) when any
  // write, the flush or the rename failed. Also false when, durable, the sync of the
  // directory failed after the rename: the target then has the new text, which a crash of
  // the machine may take back.
  bool Commit(bool durable = true);
  // After a Commit that linked the text at the target but then failed (the directory's
  // sync), takes the file away from the name again while the name still holds it, so
  // that a writer who reports the failure leaves no file behind; nothing otherwise.
  void Withdraw();
  // The errno value of the first write, flush or rename that failed; 0 while none has.
  int error() const { return error_; }

 private:
  AtomicFile(std::string target, TempFile tmp) : target_(std::move(target)), tmp_(std::move(tmp)) {}
  void Fail(int error);
  std::string target_;
  TempFile tmp_;
  bool newName_ = false;  // OpenNew: linked at the name, never renamed over a file
  bool linked_ = false;   // the target holds the file (Commit linked or renamed it)
  std::uint64_t device_ = 0, inode_ = 0;  // the linked file's identity
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace port
