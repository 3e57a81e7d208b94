// Outputs written whole or not at all, over port::AtomicFile (see atomic_output.h).
#include "lib/platform/atomic_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "lib/core/qvexception.h"
#include "lib/platform/file_errors.h"
#include "lib/platform/fileid.h"
#include "lib/platform/stream_adapter.h"
#include "lib/platform/stream_handle.h"
#include "port/atomic_file.h"
#include "port/paths.h"
#include "port/tempfile.h"

namespace {

constexpr uint16_t kReadOnly = 16647;
constexpr uint16_t kOpenFailed = 16585;
constexpr uint16_t kWriteFailed = 16648;

// A write-only byte store over the temporary file: the stream layer writes in order and
// asks only where it is. The stream hands over its bytes 1,000 at a time: they are
// gathered into larger writes, which the stream's Flush (and so the commit) sends on.
// Clones share the file and what is gathered.
class AtomicFileStore : public qvStreamAdapterBase {
 public:
  AtomicFileStore(std::shared_ptr<port::AtomicFile> file, qvString name)
      : file_(std::move(file)), name_(std::move(name)), shared_(std::make_shared<Shared>()) {}

  qvStreamAdapterBase* Clone() const override { return new AtomicFileStore(*this); }
  // There is nothing to read back: the store is at its end from the start, and ReadData answers 0.
  int AtEof() override { return 1; }
  void ChangeSize(const qvFilePosition&) override {}
  void Flush() override { Send(); }
  qvFilePosition Position() override {
    // Positions are 32-bit, so the count is held at the largest one: after 3,000,000,000 bytes
    // this reports 2,147,483,647 instead of a wrapped negative number.
    return qvFilePosition(static_cast<int32_t>(std::min<int64_t>(shared_->written, INT32_MAX)), qvFilePosition::kStart);
  }
  void SetPosition(const qvFilePosition&) override {}
  uint32_t ReadData(void*, uint32_t) override { return 0; }
  void WriteData(const void* from, uint32_t n) override {
    std::string& pending = shared_->pending;
    // With 65,000 bytes gathered, 1,000 more would make 66,000, over the 65,536 limit, so the
    // 65,000 go out first and the 1,000 start a new batch.
    if (pending.size() + n > kGathered) Send();
    // A block this large skips the gathering. The order holds, because anything gathered before it
    // was sent by the line above.
    if (n >= kGathered) Write(std::string_view(static_cast<const char*>(from), n));
    else pending.append(static_cast<const char*>(from), n);
    // Counts gathered bytes too, so Position is right before they reach the file. The line is not
    // reached when a write throws.
    shared_->written += n;
  }

 private:
  static constexpr size_t kGathered = 64 * 1024;
  struct Shared {
    std::string pending;
    int64_t written = 0;
  };

  // What is gathered, written; dropped when the write fails, which the commit then says.
  void Send() {
    if (shared_->pending.empty()) return;
    // The bytes are taken out before the write, so if it throws, a later Flush does not send them
    // a second time.
    std::string bytes;
    bytes.swap(shared_->pending);
    Write(bytes);
    bytes.clear();
    // Hands the emptied buffer back, so the next batch can reuse its memory.
    shared_->pending.swap(bytes);
  }
  void Write(std::string_view bytes) {
    if (!file_->Write(bytes)) ThrowFileError(qvExFull(kWriteFailed), name_, file_->error());
  }

  std::shared_ptr<port::AtomicFile> file_;
  qvString name_;
  std::shared_ptr<Shared> shared_;
};

// The file a name stands for: a symbolic link's target, else the mapped path itself.
std::string Resolved(const std::string& path) {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  // readlink fails for a path that is no link or does not exist yet; both are then used as given.
  if (n <= 0) return path;
  std::string link(buf, static_cast<size_t>(n));
  if (link[0] == '/') return link;
  const size_t slash = path.rfind('/');
  // A relative target counts from the link's own directory: /a/b/link pointing to c/d gives
  // /a/b/c/d.
  return slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
}

}  // namespace

// Members are destroyed in reverse order, so the stream goes before the store it writes to. The
// stream kind uses file, store and stream; the named kind uses temp and finalPath.
struct qvAtomicOutput::State {
  std::shared_ptr<port::AtomicFile> file;
  std::unique_ptr<AtomicFileStore> store;
  qvStreamFile stream;
  std::optional<port::TempFile> temp;
  std::string finalPath;
};

qvAtomicOutput::qvAtomicOutput(const qvString& target, Kind kind, const qvFileMode& mode) : state_(std::make_unique<State>()), target_(target) {
  const qvFileId id(target);
  // Checked explicitly, because a rename needs write permission on the directory, not on the file
  // it replaces.
  if (id.Exists() && id.IsReadOnly()) ThrowFileError(qvExFull(kReadOnly), target, EACCES);
  const std::string path = port::MapPath(static_cast<const char*>(target));
  if (kind == kStream) {
    std::optional<port::AtomicFile> opened = port::AtomicFile::OpenReplacing(path);
    if (!opened) ThrowFileError(qvExFull(kOpenFailed), target, errno);
    state_->file = std::make_shared<port::AtomicFile>(std::move(*opened));
    state_->store = std::make_unique<AtomicFileStore>(state_->file, target);
    state_->stream.Attach(qvStreamVariant(qvStreamAdapter(state_->store.get())), target, mode);
    return;
  }
  state_->finalPath = Resolved(path);
  const size_t slash = state_->finalPath.rfind('/');
  // "x" gives ".", "/x" gives "/" and "dir/x" gives "dir". The temporary must be in the target's
  // directory because a rename cannot cross file systems.
  const std::string dir = slash == std::string::npos ? "." : state_->finalPath.substr(0, slash ? slash : 1);
  const std::string base = slash == std::string::npos ? state_->finalPath : state_->finalPath.substr(slash + 1);
  std::optional<port::TempFile> temp = port::TempFile::Create(dir, "." + base + ".");
  if (!temp) ThrowFileError(qvExFull(kOpenFailed), target, errno);
  state_->temp.emplace(std::move(*temp));
  tempName_ = qvString(state_->temp->path().c_str());
}

qvAtomicOutput::~qvAtomicOutput() {
  // Still open here means that Commit did not get as far as detaching. Errors are dropped, since
  // an exception must not leave a destructor.
  if (state_->stream.IsOpen()) {
    try {
      state_->stream.Detach();
    } catch (...) {
    }
  }
}

qvStreamFile& qvAtomicOutput::Stream() { return state_->stream; }

void qvAtomicOutput::Commit() {
  if (state_->file) {
    // The order matters: Flush makes the store send its gathered bytes, and only then may the file
    // be committed. If Flush throws, the commit is not reached.
    state_->stream.Flush();
    state_->stream.Detach();
    if (!state_->file->Commit(true)) ThrowFileError(qvExFull(kWriteFailed), target_, state_->file->error());
    return;
  }
  port::TempFile& temp = *state_->temp;
  // The writer used the file by name, so it is opened again just for fsync, which flushes the
  // file's data whichever descriptor wrote it. Doing this before the rename keeps a crash from
  // leaving the target's name on incomplete content.
  const int fd = ::open(temp.path().c_str(), O_RDONLY | O_CLOEXEC);
  const int synced = fd >= 0 && ::fsync(fd) == 0;
  // Saved before close, which may change errno.
  const int err = errno;
  if (fd >= 0) ::close(fd);
  if (!synced) ThrowFileError(qvExFull(kWriteFailed), target_, err);
  if (::rename(temp.path().c_str(), state_->finalPath.c_str()) != 0) ThrowFileError(qvExFull(kWriteFailed), target_, errno);
  // Reached only after the rename; on every error above, temp still has charge of the temporary.
  temp.Keep();
}
