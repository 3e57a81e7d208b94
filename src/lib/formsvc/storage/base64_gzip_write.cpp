// Writing base64+gzip text (layout in base64_gzip_read.cpp): everything written goes into
// a temporary gzip file; taking the writer down encodes that file in 1,024-byte blocks,
// each as lines of 76 characters closed by a line feed, onto the layer below.
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "lib/core/encodings.h"
#include "lib/core/qvexception.h"
#include "lib/formsvc/storage/base64_gzip.h"
#include "lib/formsvc/storage/gzip_temp.h"

// The state of one open writer, made by Initialize and dropped by Finalize; while it is absent,
// Write and SetPosition do nothing.
struct qvBase64GZipWrite::Work {
  qvStreamFileTransformer* below = nullptr;
  kivosvc::GzipTemp file;
};

qvBase64GZipWrite::qvBase64GZipWrite() = default;
qvBase64GZipWrite::qvBase64GZipWrite(const qvBase64GZipWrite& o) : qvStreamFileTransformer(o) {}
qvBase64GZipWrite::~qvBase64GZipWrite() = default;

void qvBase64GZipWrite::Initialize(qvStreamFileTransformer* leader) {
  qvStreamFileTransformer::Initialize(leader);
  auto work = std::make_unique<Work>();
  work->below = leader;
  work->file.Open("wb");
  // Stored last, so a temporary file that fails to open leaves no half-made state behind.
  work_ = std::move(work);
}

qvFilePosition qvBase64GZipWrite::GetPosition() {
  if (!work_ || !work_->file.handle()) return qvFilePosition();
  return qvFilePosition(static_cast<int32_t>(gztell(work_->file.handle())), qvFilePosition::kStart);
}

void qvBase64GZipWrite::SetPosition(const qvFilePosition& p) {
  if (!work_ || !work_->file.handle()) return;
  const int whence = p.GetBase() == qvFilePosition::kCurrent ? SEEK_CUR : SEEK_SET;
  // zlib has no seek from the end, and when writing it only moves forward, filling the gap with
  // zeros; a backward move raises.
  if (p.GetBase() == qvFilePosition::kEnd || gzseek(work_->file.handle(), p.GetOffset(), whence) < 0)
    work_->file.RaiseGzip();
}

void qvBase64GZipWrite::Write(const void* from, uint32_t n) {
  if (n == 0 || !work_ || !work_->file.handle()) return;
  // gzwrite answers 0 on failure; an empty write has already returned above.
  if (gzwrite(work_->file.handle(), from, n) != static_cast<int>(n)) work_->file.RaiseGzip();
}

void qvBase64GZipWrite::Finalize() {
  // Taken out of the member first, so the temporary file goes even when a step below raises.
  std::unique_ptr<Work> work = std::move(work_);
  if (work) {
    // Closing writes the pending deflate data and the trailer, so it must precede the read; the
    // shared offset is then at the end, hence the rewind.
    work->file.Close();
    if (lseek(work->file.fd(), 0, SEEK_SET) < 0) kivosvc::RaiseSystem(errno);
    unsigned char block[BASE64BUFSIZE];
    std::vector<char> text(Base64EncodeLength(BASE64BUFSIZE, 1) + 1);
    for (;;) {
      const ssize_t got = read(work->file.fd(), block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) kivosvc::RaiseSystem(errno);
      if (got == 0) break;
      const uint32_t n = static_cast<uint32_t>(got);
      uint32_t length = Base64EncodeLength(n, 1);
      Base64Encode(text.data(), block, n, 1);
      // A full block of 1,024 bytes gives 1,368 characters, 18 lines of 76; the extra byte in the
      // buffer leaves room for this line feed.
      if (text[length - 1] != '\n') text[length++] = '\n';
      if (work->below) work->below->Write(text.data(), length);
    }
  }
  qvStreamFileTransformer::Finalize();
}
