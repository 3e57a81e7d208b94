// The file steps of a JMD save, behind one interface so that a test can make any step fail
// (or see the state between steps) while the others do the real work.
//
//   1 Lock        take the advisory lock of the JMD ("<file>.lck")
//   2 Create      a new temporary file beside the JMD
//   3 Write       the text, in pieces
//   4 KeepBackup  the current file (for a symbolic link: the file it points at), when there
//                 is one, also becomes the backup (".JBK", beside the JMD's own name)
//   5 Commit      fsync the new file, rename it over the JMD, fsync the directory
//
// Until step 5 the JMD is untouched; rename replaces it in one step, so a reader, or a
// crash at any point, finds the old file or the new one, whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "port/atomic_file.h"
#include "port/file_lock.h"

class JMDSaveFiles {
 public:
  virtual ~JMDSaveFiles() = default;
  virtual std::optional<port::FileLock> Lock(const std::string& lockFile);
  virtual std::optional<port::AtomicFile> Create(const std::string& file);
  virtual bool Write(port::AtomicFile& out, std::string_view text);
  virtual bool KeepBackup(const std::string& file, const std::string& backup);
  virtual bool Commit(port::AtomicFile& out);
};

// How long a save waits for another program's save to end.
constexpr int kJMDLockWaitMs = 10000;

// Installs the steps JMDSave uses (null: the real ones); gives the ones it replaces.
JMDSaveFiles* JMDSetSaveFiles(JMDSaveFiles* files);
