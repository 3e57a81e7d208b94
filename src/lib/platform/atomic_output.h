// qvAtomicOutput: a file written whole or not at all. The new content goes to a temporary
// file in the target's own directory (a symbolic link is followed, so the link stays and
// its target gets the new content); Commit() flushes it to disk and renames it over the
// target. Until then readers see the old file; an output that fails or is destroyed
// uncommitted leaves the old file as it was and no temporary behind.
//
// Two ways to write: Stream(), a binary stream over a temporary that has no name until the
// commit where the file system allows it; or TempName(), a temporary made with a name of
// its own (mode 0600) for writers that open files by name, such as compound documents.
#pragma once

#include <memory>

#include "lib/core/qvstring.h"
#include "lib/platform/stream_file.h"

class qvAtomicOutput {
 public:
  enum Kind { kStream, kNamed };

  // A read-only target raises 16647 naming it; a temporary that cannot be made raises
  // 16585 with the system's reason.
  // The stream kind's stream is opened in mode (binary or text writing).
  qvAtomicOutput(const qvString& target, Kind kind = kStream, const qvFileMode& mode = qvFileMode::WriteBinary());
  ~qvAtomicOutput();
  qvAtomicOutput(const qvAtomicOutput&) = delete;
  qvAtomicOutput& operator=(const qvAtomicOutput&) = delete;

  // Stream kind: the stream over the temporary, open for binary writing.
  qvStreamFile& Stream();
  // Named kind: the temporary's name; it exists, empty.
  const qvString& TempName() const { return tempName_; }
  // The temporary becomes the target; 16648 with the system's reason when a write, the
  // flush or the rename failed, the target then untouched and the temporary gone.
  void Commit();

 private:
  struct State;
  std::unique_ptr<State> state_;
  qvString target_;
  qvString tempName_;
};
