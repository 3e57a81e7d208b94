// qvStdioStreamFileImpl: a stream over a C run-time file. Errors carry the id, the file's
// name (16652) and the C library's text for errno (16655). Text mode translates nothing:
// the readers take CR LF and LF alike and lines are written with LF.
#include "lib/platform/stream_impl.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "lib/core/qvformat.h"
#include "lib/platform/file_errors.h"
#include "lib/platform/fileid.h"
#include "port/paths.h"

namespace {

// Runs a stream over one C run-time file in one of two ways. A file opened by name for reading
// only is read in blocks straight from its descriptor; others, attached ones included, go through
// the C run-time's own buffer. While a block is held, the stream's place is the block's start plus
// its index, and HandBack must turn that into a real file position before the C run-time file is
// used directly.
constexpr uint16_t kCloseFailed = 16584;
constexpr uint16_t kOpenFailed = 16585;
constexpr uint16_t kMissing = 16587;
constexpr uint16_t kPresent = 16588;
constexpr uint16_t kNoName = 16589;
constexpr uint16_t kFlushFailed = 16644;
constexpr uint16_t kSeekFailed = 16645;
constexpr uint16_t kWriteFailed = 16648;
constexpr uint16_t kReadFailed = 16649;
constexpr uint16_t kSizeFailed = 16653;
constexpr uint16_t kCLibraryText = 16655;
constexpr uint16_t kStreamFileName = 16652;

}  // namespace

qvStdioStreamFileImpl::~qvStdioStreamFileImpl() {
  try {
    Close();
  } catch (const qvException&) {
  }
}

void qvStdioStreamFileImpl::Fail(uint16_t id, int err) const {
  qvExFull e(id);
  if (!name_.IsEmpty()) e.Insert(qvExFull(qvFormat(kStreamFileName) << name_), 1);
  if (err) e.Insert(qvExFull(qvFormat(kCLibraryText) << std::strerror(err)), 1);
  throw e;
}

int qvStdioStreamFileImpl::Open(const qvString& name, const qvFileMode& mode) {
  if (name.IsEmpty()) QvExThrow(kNoName);
  const qvFileId id(name);
  std::string path = MappedName(*id.Impl());
  int exists = 0;
  // The check is made only where its answer counts: for an existence rule, for reading, which may
  // fall back on a search without regard to case, and for read-write, which picks its fopen mode
  // by it.
  if (mode.Existence() != qvFileMode::kNoRule || mode.Access() == qvFileMode::kReadWrite || mode.Access() == qvFileMode::kRead) {
    exists = id.Exists();
    if (!exists && mode.Access() != qvFileMode::kWrite) {
      if (auto found = port::FindIgnoringCase(path)) {
        path = *found;
        exists = 1;
      }
    }
  }
  if (mode.Existence() == qvFileMode::kMustExist && !exists) QvExThrow(qvFormat(kMissing) << name);
  if (mode.Existence() == qvFileMode::kMustNotExist && exists) QvExThrow(qvFormat(kPresent) << name);
  // Read-write uses r+ to keep the contents of a file that is there, and w+ to create a missing
  // one, on which r+ would fail.
  const char* cmode = mode.Access() == qvFileMode::kRead    ? "rbe"
                      : mode.Access() == qvFileMode::kWrite ? "wbe"
                      : exists                              ? "r+be"
                                                            : "w+be";
  std::FILE* f = std::fopen(path.c_str(), cmode);
  if (!f) {
    // errno is saved before the name assignment can change it; the name is set so that Fail can
    // report it.
    const int err = errno;
    name_ = name;
    Fail(kOpenFailed, err);
  }
  file_ = f;
  name_ = name;
  if (mode.Access() == qvFileMode::kRead) reading_ = std::make_unique<ReadBlock>();
  return 1;
}

void qvStdioStreamFileImpl::HandBack() {
  if (!reading_) return;
  // With start 65536 and index 100 the file goes on at 65636, not at the block's end, where the
  // descriptor stands.
  const int64_t at = reading_->start + reading_->index;
  reading_.reset();
  ::fseeko(file_, static_cast<off_t>(at), SEEK_SET);
}

// The standard streams are only let go: the process keeps them.
int qvStdioStreamFileImpl::Close() {
  if (!file_) return 1;
  std::FILE* f = file_;
  // Cleared before closing, because fclose gives up the file even when it fails: a later Close or
  // the destructor must not try again.
  file_ = nullptr;
  reading_.reset();
  const int fd = ::fileno(f);
  if (fd >= 0 && fd <= 2) {
    std::fflush(f);
  } else if (std::fclose(f) != 0) {
    Fail(kCloseFailed, errno);
  }
  name_.Empty();
  return 1;
}

void qvStdioStreamFileImpl::Flush() {
  if (reading_) return;  // nothing is held that is not in the file
  if (std::fflush(file_) != 0) Fail(kFlushFailed, errno);
}

qvFilePosition qvStdioStreamFileImpl::GetPosition() {
  // The C run-time does not know of bytes read past it, so its own position is of no use while a
  // block is held.
  const off_t at = reading_ ? static_cast<off_t>(reading_->start + reading_->index) : ::ftello(file_);
  if (at < 0) Fail(kSeekFailed, errno);
  if (at > INT32_MAX) Fail(kSeekFailed, EOVERFLOW);
  return qvFilePosition(static_cast<int32_t>(at), qvFilePosition::kStart);
}

void qvStdioStreamFileImpl::SetPosition(const qvFilePosition& p) {
  const int whence = p.GetBase() == qvFilePosition::kEnd ? SEEK_END : p.GetBase() == qvFilePosition::kCurrent ? SEEK_CUR : SEEK_SET;
  if (reading_) {
    ReadBlock& r = *reading_;
    int64_t to = p.GetOffset();
    if (whence == SEEK_CUR) to += r.start + r.index;
    if (whence == SEEK_END) {
      struct stat st {};
      if (::fstat(::fileno(file_), &st) != 0) Fail(kSeekFailed, errno);
      to += st.st_size;
    }
    if (to < 0) Fail(kSeekFailed, EINVAL);
    // A place that the position cannot name is refused rather than reached.
    if (to > INT32_MAX) Fail(kSeekFailed, EOVERFLOW);
    // Cleared on a move within the block too, so that a read at the end asks the file again.
    r.atEnd = 0;
    // The block's end counts as inside: index then equals length, and the next Read fetches from
    // where the descriptor already stands.
    if (to >= r.start && to <= r.start + r.length) {
      r.index = static_cast<uint32_t>(to - r.start);
      return;
    }
    if (::lseek(::fileno(file_), static_cast<off_t>(to), SEEK_SET) < 0) Fail(kSeekFailed, errno);
    r.start = to;
    r.length = r.index = 0;
    return;
  }
  if (::fseeko(file_, p.GetOffset(), whence) != 0) Fail(kSeekFailed, errno);
  // A place that the position cannot name is refused rather than reached.
  const off_t at = ::ftello(file_);
  if (at > INT32_MAX) Fail(kSeekFailed, EOVERFLOW);
}

uint32_t qvStdioStreamFileImpl::Read(void* to, uint32_t n) {
  if (n == 0) return 0;
  if (reading_) {
    ReadBlock& r = *reading_;
    auto* dst = static_cast<char*>(to);
    uint32_t done = 0;
    while (done < n) {
      if (r.index == r.length) {
        // The end met stays met until the place is set again, as with the C run-time.
        if (r.atEnd) break;
        ssize_t got = 0;
        do got = ::read(::fileno(file_), r.bytes.get(), ReadBlock::kSize);
        while (got < 0 && errno == EINTR);
        if (got < 0) Fail(kReadFailed, errno);
        // Adding the old length moves start to the offset the new bytes came from. At the end of
        // the file start is then that end and length is 0, so GetPosition stays right.
        r.start += r.length;
        r.length = static_cast<uint32_t>(got);
        r.index = 0;
        if (got == 0) {
          r.atEnd = 1;
          break;
        }
      }
      // A request may span blocks: for 100 bytes with 40 left, 40 are copied, the block is
      // refilled and 60 follow.
      const uint32_t piece = std::min(n - done, r.length - r.index);
      std::memcpy(dst + done, r.bytes.get() + r.index, piece);
      r.index += piece;
      done += piece;
    }
    return done;
  }
  const size_t got = std::fread(to, 1, n, file_);
  if (got < n && std::ferror(file_)) Fail(kReadFailed, errno);
  return static_cast<uint32_t>(got);
}

void qvStdioStreamFileImpl::Write(const void* from, uint32_t n) {
  if (n == 0) return;
  if (std::fwrite(from, 1, n, file_) < n) Fail(kWriteFailed, errno);
}

int qvStdioStreamFileImpl::Attach(const qvStreamVariant& handle, const qvString& name, const qvFileMode&) {
  // The cast gives null for an empty variant as well as for another kind; the stream is then left
  // as it was.
  const auto* h = dynamic_cast<const qvStreamStdio*>(handle.Handle());
  if (!h || !h->File()) return 0;
  reading_.reset();
  file_ = h->File();
  name_ = name;
  return 1;
}

void qvStdioStreamFileImpl::Detach(qvStreamVariant& handle) {
  // The read-ahead is undone first, so that the taker of the file reads on from the stream's
  // place.
  if (file_) HandBack();
  handle = file_ ? qvStreamVariant(qvStreamStdio(file_)) : qvStreamVariant();
  file_ = nullptr;
  name_.Empty();
}

// The new size counts from the given base; the position stays unless the file got shorter
// than it, when it goes to the new end.
void qvStdioStreamFileImpl::ChangeSize(const qvFilePosition& size) {
  // Must come first: Flush does nothing while a block is held, and written bytes have to leave the
  // buffer before the file is cut.
  HandBack();
  Flush();
  const qvFilePosition was = GetPosition();
  SetPosition(qvFilePosition(0, size.GetBase()));
  // In a 100-byte file, base kEnd and offset -20 give 80; a stream that stood at 90 then goes to
  // 80.
  const int64_t length = int64_t{GetPosition().GetOffset()} + size.GetOffset();
  if (length < 0 || ::ftruncate(::fileno(file_), length) != 0) Fail(kSizeFailed, length < 0 ? EINVAL : errno);
  if (length < was.GetOffset()) SetPosition(qvFilePosition(0, qvFilePosition::kEnd));
  else SetPosition(was);
}
