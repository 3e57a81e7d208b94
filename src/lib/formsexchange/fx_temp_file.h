// A temporary file of the forms exchange: named and created exclusively (qvFileId::TempName)
// and deleted when the holder goes, on every path.
#pragma once

#include "lib/platform/fileid.h"

class qvFxTempFile {
 public:
  // A new file with the extension (none when null).
  explicit qvFxTempFile(const qvString* extension) { id_.TempName(extension); }
  qvFxTempFile(const qvFxTempFile&) = delete;
  qvFxTempFile& operator=(const qvFxTempFile&) = delete;
  ~qvFxTempFile() {
    if (!id_.IsEmpty() && id_.Exists()) id_.SafeDelete(1);
  }
  const qvFileId& Id() const { return id_; }

 private:
  qvFileId id_;
};
