// The receiver: steps 1 to 12 of the preview transfer on one connection.
#include "preview/receiver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "port/file_claim.h"
#include "port/net_socket.h"
#include "preview/transfer.h"
#include "runtime/pathutil.h"

namespace preview {

namespace {

// Runs the receiving end of one transfer as a fixed exchange: each command line, and each file
// with its closing byte, is read and then answered with one zero byte. PreviewReceive builds a
// Session over the caller's stream, and its control part must succeed, key included, before the
// data part creates a file. Both parts share one Reader, so bytes read ahead stay available to the
// next step. A failed step returns nothing, and unwinding removes the partly received file.
// SocketStream sets the time limits underneath.
constexpr std::size_t kReadBuffer = 64 * 1024;

// Reads through a buffer: command lines, exact counts, single bytes.
class Reader {
 public:
  explicit Reader(PreviewStream& s) : stream_(s), buffer_(kReadBuffer) {}
  int error() const { return error_; }
  // A line up to and with its LF, at most max bytes; nothing at the end, a failure, or a
  // line longer than max.
  std::optional<std::string> Line(std::size_t max) {
    std::string line;
    // A returned line holds at least its LF, so callers may look at its first character unchecked.
    // A line of exactly max bytes passes if the last one is the LF.
    while (line.size() < max) {
      if (!Fill()) return std::nullopt;
      const char c = buffer_[at_++];
      line += c;
      if (c == '\n') return line;
    }
    error_ = EMSGSIZE;
    return std::nullopt;
  }
  // Exactly count bytes, handed to sink in pieces; false when the stream or sink failed.
  bool Exact(std::uint64_t count, const std::function<bool(std::string_view)>& sink) {
    while (count > 0) {
      if (!Fill()) return false;
      // Capped at count so that bytes after the file stay buffered: with 10 wanted and 12 held,
      // sink gets 10 and the closing byte waits for Byte(). A count of zero succeeds without
      // reading.
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, have_ - at_));
      // A refusing sink leaves error_ untouched, so the caller has to note the sink's own failure
      // itself.
      if (!sink(std::string_view(buffer_.data() + at_, n))) return false;
      at_ += n;
      count -= n;
    }
    return true;
  }
  std::optional<char> Byte() {
    if (!Fill()) return std::nullopt;
    return buffer_[at_++];
  }

 private:
  // Reads from the stream only when every buffered byte is used up. The peer's end counts as a
  // failure, because whoever calls this still needs at least one byte.
  bool Fill() {
    if (at_ < have_) return true;
    const long n = stream_.Read(buffer_.data(), buffer_.size(), error_);
    if (n <= 0) {
      if (n == 0) error_ = ECONNRESET;
      return false;
    }
    at_ = 0;
    have_ = static_cast<std::size_t>(n);
    return true;
  }
  PreviewStream& stream_;
  std::vector<char> buffer_;
  std::size_t at_ = 0, have_ = 0;
  int error_ = 0;
};

// The data file while it is received: removed unless kept.
class IncomingFile {
 public:
  // Takes over the open descriptor and the duty to remove the file at path.
  IncomingFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  IncomingFile(const IncomingFile&) = delete;
  IncomingFile& operator=(const IncomingFile&) = delete;
  ~IncomingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  bool Write(std::string_view data) {
    while (!data.empty()) {
      const ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // The descriptor is forgotten before the result is known, so the destructor can't close the same
  // number again after another thread may have reused it.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  // To be called after the rename: until then the destructor unlinks path_.
  void Keep(std::string path) {
    path_ = std::move(path);
    kept_ = true;
  }
  void Renamed(std::string path) { path_ = std::move(path); }

 private:
  int fd_;
  std::string path_;
  bool kept_ = false;
};

class Session {
 public:
  Session(PreviewStream& s, const ReceiverSettings& settings, const ReceiverHooks& hooks)
      : stream_(s), reader_(s), settings_(settings), hooks_(hooks) {}

  std::optional<ReceivedFile> Run() {
    auto control = ControlPart();
    if (!control) return std::nullopt;
    return DataPart(*control);
  }

 private:
  void Report(int error, std::string item, int code) {
    if (hooks_.report) hooks_.report(ReceiverReport{error, std::move(item), code, {}});
  }
  void Text(std::string_view text) {
    if (hooks_.report) hooks_.report(ReceiverReport{0, {}, 0, std::string(text)});
  }
  void Log(const std::string& text) {
    if (hooks_.log) hooks_.log(text);
  }
  // Returns false so that a bool step can return it directly; steps returning an optional use it
  // before a comma and std::nullopt.
  bool ReceiveFailed() {
    Report(23, "Receive", reader_.error());
    return false;
  }
  bool Ack() {
    int error = 0;
    // The length is given because a view made from the literal alone would stop at the zero byte
    // and send nothing.
    if (stream_.Write(std::string_view("\0", 1), error)) return true;
    Report(23, "Send", error);
    return false;
  }
  // The closing zero byte of a file, answered.
  bool Closing() {
    auto b = reader_.Byte();
    if (!b) return ReceiveFailed();
    if (*b != kAck) {
      Report(23, "Receive", EPROTO);
      return false;
    }
    return Ack();
  }

  // Steps 1 to 7.
  std::optional<PreviewControl> ControlPart() {
    auto job = reader_.Line(kMaxCommandLine);
    if (!job) return ReceiveFailed(), std::nullopt;
    if ((*job)[0] != kReceiveJob) Report(25, "Start", 0);  // the exchange goes on
    if (!Ack()) return std::nullopt;
    auto sub = reader_.Line(kMaxCommandLine);
    if (!sub) return ReceiveFailed(), std::nullopt;
    if ((*sub)[0] != kControlFile) {
      Report(23, "Receive", EPROTO);
      return std::nullopt;
    }
    const auto length = PreviewParseLength(*sub);
    // Checked before the acknowledgement that invites the contents, since the whole control file
    // is collected in memory.
    if (!length || *length == 0 || *length > kMaxControlFile) {
      Text(kTextInvalidControlLength);
      return std::nullopt;
    }
    if (!Ack()) return std::nullopt;
    std::string text;
    if (!reader_.Exact(*length, [&](std::string_view piece) {
          text.append(piece);
          return true;
        }))
      return ReceiveFailed(), std::nullopt;
    PreviewControl control = PreviewParseControl(text, settings_.key);
    // A wrong key stops the exchange before the control file is acknowledged and before any data
    // file exists. The log gets a line only if a key was present but did not match.
    if (!control.keyMatches) {
      Text(kTextSecurityKey);
      if (control.hasKey) Log(std::string(kTextSecurityKey) + "\n");
      return std::nullopt;
    }
    // Runs before the closing byte is read, so a transfer reported as authenticated can still fail
    // later.
    if (hooks_.authenticated) hooks_.authenticated();
    if (!Closing()) return std::nullopt;
    return control;
  }

  // Steps 8 to 12, and the file's name.
  std::optional<ReceivedFile> DataPart(const PreviewControl& control) {
    auto made = CreateNumberedFile(settings_.workDir, "qvpv");
    if (!made) {
      Report(20, settings_.workDir + "/qvpv", errno);
      return std::nullopt;
    }
    // Owns the file from here on, so each early return below also removes it.
    IncomingFile file(made->first, made->second);
    auto sub = reader_.Line(kMaxCommandLine);
    if (!sub) return ReceiveFailed(), std::nullopt;
    if ((*sub)[0] != kDataFile) {
      Text(kTextExpectedData);
      return std::nullopt;
    }
    const auto length = PreviewParseLength(*sub);
    if (!length || *length == 0 || *length > settings_.maxData) {
      Text(kTextDataLength);
      return std::nullopt;
    }
    if (!Ack()) return std::nullopt;
    // Tells a full disk from a broken connection: both make Exact return false, but the first is
    // reported as 20 with the file's path and the second as 23.
    int writeError = 0;
    const bool received = reader_.Exact(*length, [&](std::string_view piece) {
      if (file.Write(piece)) return true;
      writeError = errno;
      return false;
    });
    if (writeError != 0) {
      Report(20, file.path(), writeError);
      return std::nullopt;
    }
    if (!received) return ReceiveFailed(), std::nullopt;
    // Closed before the final acknowledgement, so an error that only shows at close is reported
    // while the sender still waits for its answer.
    if (!file.Close()) {
      Report(20, file.path(), errno);
      return std::nullopt;
    }
    if (!Closing()) return std::nullopt;
    return Name(file, control);
  }

  // Builds the final name from a base without its extension plus the received one, added as it
  // stands: report.html with ".htm" becomes report.htm. Without Preserve, or when the sender's
  // path yields no name, the base is the numbered file's own.
  std::optional<ReceivedFile> Name(IncomingFile& file, const PreviewControl& control) {
    std::string base = settings_.preserve ? PreviewStoredName(control.path) : std::string();
    if (base.empty()) base = std::string(PathFindFileName(file.path()));
    PathRemoveExtension(base);
    const std::string target = settings_.workDir + "/" + base + control.extension;
    // A sender's name replaces an older file of that name; a number of our own never does.
    if (target != file.path()) {
      const int error = settings_.preserve && !PreviewStoredName(control.path).empty()
                            ? (std::rename(file.path().c_str(), target.c_str()) == 0 ? 0 : errno)
                            : port::RenameNoReplace(file.path(), target);
      if (error != 0) {
        Report(24, file.path(), error);
        return std::nullopt;
      }
    }
    file.Keep(target);
    Log("Receiving socket data.  Creating file " + target + ".\n");
    return ReceivedFile{target, control.host, control.source};
  }

  PreviewStream& stream_;
  Reader reader_;
  const ReceiverSettings& settings_;
  const ReceiverHooks& hooks_;
};

}  // namespace

SocketStream::SocketStream(int fd, int timeoutMs) : fd_(fd), timeoutMs_(timeoutMs) {
  port::NetSetTimeouts(fd, timeoutMs);
}

void SocketStream::SetDeadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }

// Arm may have shortened the socket's waits, so the full time-out is put back. deadlinePassed_
// keeps its value.
void SocketStream::ClearDeadline() {
  deadline_.reset();
  port::NetSetTimeouts(fd_, timeoutMs_);
}

bool SocketStream::Arm(int& error) {
  if (!deadline_) return true;
  // Rounded up, so 0.4 ms left counts as 1 ms and not as passed. With a time-out of 5000 ms, 1200
  // ms left gives a wait of 1200, and 8000 left gives 5000.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now()).count();
  if (left <= 0) {
    deadlinePassed_ = true;
    error = EAGAIN;
    return false;
  }
  port::NetSetTimeouts(fd_, static_cast<int>(std::min<long long>(left, timeoutMs_)));
  return true;
}

long SocketStream::Read(char* buffer, std::size_t size, int& error) {
  if (!Arm(error)) return -1;
  const int n = port::NetRecv(fd_, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
  if (n < 0) {
    error = errno;
    // The receive may have ended on the ordinary time-out or on the deadline; the clock decides
    // which.
    if (deadline_ && std::chrono::steady_clock::now() >= *deadline_) deadlinePassed_ = true;
  }
  return n;
}

bool SocketStream::Write(std::string_view data, int& error) {
  while (!data.empty()) {
    // Armed again for each partial send, so a slow peer can't stretch the total past the deadline.
    if (!Arm(error)) return false;
    const int n = port::NetSend(fd_, data.data(), static_cast<int>(data.size()), 0);
    if (n <= 0) {
      error = n < 0 ? errno : EPIPE;
      if (deadline_ && std::chrono::steady_clock::now() >= *deadline_) deadlinePassed_ = true;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<ReceivedFile> PreviewReceive(PreviewStream& stream, const ReceiverSettings& settings,
                                           const ReceiverHooks& hooks) {
  return Session(stream, settings, hooks).Run();
}

std::optional<std::pair<int, std::string>> CreateNumberedFile(const std::string& dir, std::string_view prefix) {
  // One generator for each thread, so concurrent calls need no lock.
  static thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> number(0, 999999);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06d", number(random));
    std::string path = dir + "/" + std::string(prefix) + digits;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return std::pair{fd, std::move(path)};
    // Only a number already taken is worth another try; any other error, such as a missing
    // directory, ends the search with its errno.
    if (errno != EEXIST) return std::nullopt;
  }
  errno = EEXIST;
  return std::nullopt;
}

}  // namespace preview
