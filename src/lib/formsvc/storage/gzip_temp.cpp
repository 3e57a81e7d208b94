/*
 * Holds gzip bytes in a temporary file reached through two descriptors that share one offset.
 * Reading appends the compressed bytes first and then opens the zlib handle; writing opens it,
 * closes it and reads the result back through fd().
 */
#include "lib/formsvc/storage/gzip_temp.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/core/qvexception.h"
#include "lib/formsvc/storage/storage_ids.h"

namespace kivosvc {

void RaiseSystem(int error) { QvExThrow(qvFormat(kTempFileFailed) << qvString(std::strerror(error), nullptr)); }

GzipTemp::GzipTemp() : file_(port::TempFile::Create("", "qvb64gz", ".gz")) {
  if (!file_) RaiseSystem(errno);
}

GzipTemp::~GzipTemp() {
  if (gz_) gzclose(gz_);
}

gzFile GzipTemp::Open(const char* mode) {
  if (lseek(fd(), 0, SEEK_SET) < 0) RaiseSystem(errno);
  const int copy = dup(fd());
  if (copy < 0) RaiseSystem(errno);
  gz_ = gzdopen(copy, mode);
  if (!gz_) {
    // A failed gzdopen leaves the duplicate open, so it is closed here.
    close(copy);
    RaiseSystem(ENOMEM);
  }
  return gz_;
}

void GzipTemp::Close() {
  gzFile h = gz_;
  // Cleared before gzclose, which frees the handle even when it reports an error; the destructor
  // must not close it again.
  gz_ = nullptr;
  if (h && gzclose(h) != Z_OK) QvExThrow(qvFormat(kGzipFailed) << qvString("the compressed file was not completed", nullptr));
}

void GzipTemp::Append(const void* data, uint32_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t done = write(fd(), p, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      RaiseSystem(errno);
    }
    p += done;
    n -= static_cast<uint32_t>(done);
  }
}

void GzipTemp::RaiseGzip() const {
  int code = Z_OK;
  const char* why = gz_ ? gzerror(gz_, &code) : nullptr;
  QvExThrow(qvFormat(kGzipFailed) << qvString(why && *why ? why : "unknown failure", nullptr));
}

}  // namespace kivosvc
