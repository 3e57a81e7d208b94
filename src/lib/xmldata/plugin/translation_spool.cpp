// The translation's temporary file: a byte store the stream writes through a buffer, and
// read back in pieces by the line delivery.
#include "lib/xmldata/plugin/translation_spool.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/platform/stream_adapter.h"
#include "lib/platform/stream_handle.h"
#include "lib/xmldata/plugin/xmltrans_ids.h"
#include "port/tempfile.h"

namespace {

constexpr char kPrefix[] = "QVX";
// Writes go to the file in blocks of this size.
constexpr size_t kWriteBlock = 64 * 1024;

qvFileMode SpoolWriteMode() { return {qvFileMode::kWrite, qvFileMode::kText, qvFileMode::kNoRule, qvFileMode::kPermanent}; }

[[noreturn]] void Fail(uint16_t id, const std::string& dir, int err) {
  QvExThrow(qvFormat(id) << qvString(dir.c_str()) << qvString(std::strerror(err)));
}

// The file, made without a name where the file system allows it, else named and unlinked.
port::TempFile MakeFile(const std::string& dir) {
  if (std::optional<port::TempFile> unnamed = port::TempFile::CreateUnnamed(dir, kPrefix)) return std::move(*unnamed);
  std::optional<port::TempFile> named = port::TempFile::Create(dir, kPrefix);
  if (!named || !named->Unlink()) Fail(qvXMLTransMsg::kSpoolNotMade, dir, errno);
  return std::move(*named);
}

}  // namespace

struct qvXMLTranslationSpool::State {
  explicit State(const std::string& directory) : dir(directory), file(MakeFile(directory)) { buffer.reserve(kWriteBlock); }
  std::string dir;
  port::TempFile file;
  std::vector<char> buffer;  // written, not yet in the file
  uint64_t written = 0;      // in the file

  void WriteOut() {
    const char* p = buffer.data();
    size_t left = buffer.size();
    while (left > 0) {
      const ssize_t n = ::write(file.fd(), p, left);
      if (n < 0 && errno == EINTR) continue;
      // A write that takes nothing has no reason of its own: the device is full.
      if (n <= 0) Fail(qvXMLTransMsg::kSpoolWriteFailed, dir, n < 0 ? errno : ENOSPC);
      p += n;
      left -= static_cast<size_t>(n);
      written += static_cast<uint64_t>(n);
    }
    buffer.clear();
  }
};

// The stream's byte store: it writes in order and asks only where it is. The stream layer
// works on clones, which share the state.
class qvXMLTranslationSpool::Store : public qvStreamAdapterBase {
 public:
  explicit Store(std::shared_ptr<State> state) : state_(std::move(state)) {}
  qvStreamAdapterBase* Clone() const override { return new Store(*this); }
  int AtEof() override { return 1; }
  void ChangeSize(const qvFilePosition&) override {}
  void Flush() override { state_->WriteOut(); }
  qvFilePosition Position() override {
    const uint64_t at = state_->written + state_->buffer.size();
    return qvFilePosition(static_cast<int32_t>(std::min<uint64_t>(at, INT32_MAX)), qvFilePosition::kStart);
  }
  void SetPosition(const qvFilePosition&) override {}
  uint32_t ReadData(void*, uint32_t) override { return 0; }
  void WriteData(const void* from, uint32_t n) override {
    const char* bytes = static_cast<const char*>(from);
    while (n > 0) {
      const uint32_t take = static_cast<uint32_t>(std::min<size_t>(n, kWriteBlock - state_->buffer.size()));
      state_->buffer.insert(state_->buffer.end(), bytes, bytes + take);
      bytes += take;
      n -= take;
      if (state_->buffer.size() == kWriteBlock) state_->WriteOut();
    }
  }

 private:
  std::shared_ptr<State> state_;
};

qvXMLTranslationSpool::qvXMLTranslationSpool()
    : state_(std::make_shared<State>(port::TempDirectory())), store_(std::make_unique<Store>(state_)) {
  stream_.Attach(qvStreamVariant(qvStreamAdapter(store_.get())), qvString(u""), SpoolWriteMode());
}

qvXMLTranslationSpool::~qvXMLTranslationSpool() {
  if (!stream_.IsOpen()) return;
  // A run that failed: nothing more is written.
  state_->buffer.clear();
  try {
    stream_.Detach();
  } catch (...) {
  }
}

qvStreamFile& qvXMLTranslationSpool::Stream() { return stream_; }

void qvXMLTranslationSpool::Finish() {
  stream_.Flush();
  stream_.Detach();
  state_->WriteOut();
  readAt_ = 0;
}

uint64_t qvXMLTranslationSpool::Length() const { return state_->written + state_->buffer.size(); }

size_t qvXMLTranslationSpool::Read(char* to, size_t n) {
  for (;;) {
    const ssize_t got = ::pread(state_->file.fd(), to, n, static_cast<off_t>(readAt_));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(qvXMLTransMsg::kSpoolReadFailed, state_->dir, errno);
    readAt_ += static_cast<uint64_t>(got);
    return static_cast<size_t>(got);
  }
}
