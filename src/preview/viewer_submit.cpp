/*
 * Sends one file down the local pipe of a server instance, with an optional job card line in
 * front. SubmitFile opens the file, checks host and instance and builds the card before it
 * connects, so a failure in these steps sends nothing. After that the file goes in blocks, and an
 * error part way does not take back the blocks already written.
 */
#include "preview/viewer_submit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "port/local_socket.h"
#include "port/net_socket.h"
#include "port/paths.h"
#include "preview/transfer.h"
#include "runtime/strutil.h"

namespace preview {

namespace {

// Applies to the connect and to each write on its own, so a long file may take more than this in
// all.
constexpr int kPipeTimeoutMs = 30000;

bool IsThisHost(const std::string& host) {
  if (host.empty() || host == "." || StrEqualNoCase(host, "localhost") || host == "127.0.0.1") return true;
  char name[256] = {};
  if (port::NetGetHostName(name, sizeof name) != 0) return false;
  return StrEqualNoCase(host, name) || StrEqualNoCase(ShortHostName(host), ShortHostName(name));
}

// The name becomes the last part of the socket path, so separators, "." and ".." would lead to
// another place.
bool IsPlainName(const std::string& s) {
  if (s.empty() || s == "." || s == ".." || s.size() > 63) return false;
  for (char c : s)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// Closes the descriptor on every return path of SubmitFile; not copyable, since two owners would
// close it twice.
class ReadFile {
 public:
  explicit ReadFile(int fd) : fd_(fd) {}
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  ~ReadFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<ViewerError> SubmitFile(const SubmitRequest& r, ViewerSettings& settings) {
  ReadFile file(::open(r.file.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd() < 0) return ViewerError{20, r.file, errno};
  const std::string pipeName = "\\\\" + r.host + "\\pipe\\Vorlane\\" + r.instance;
  if (!IsThisHost(r.host)) return ViewerError{20, pipeName, EHOSTUNREACH};
  if (!IsPlainName(r.instance)) return ViewerError{20, pipeName, EINVAL};
  std::string card;
  if (r.jobCard) {
    std::string values[2];
    const char* names[2] = {"Job Name", "Job Options"};
    for (int i = 0; i < 2; ++i) {
      auto v = settings.SubText("Job", names[i]);
      if (!v) return ViewerError{19, names[i], ENOENT};
      // A line end would end the job card and begin the data.
      if (v->find_first_of("\r\n") != std::string::npos) return ViewerError{19, names[i], EINVAL};
      values[i] = *v;
    }
    card = "^JOB " + values[0] + " " + values[1] + "\n";
  }
  int error = 0;
  auto pipe = port::LocalSocket::Connect(port::MapPath("\\\\.\\pipe\\Vorlane\\" + r.instance), kPipeTimeoutMs, error);
  if (!pipe) return ViewerError{20, pipeName, error};
  if (!card.empty() && !pipe->Write(card, kPipeTimeoutMs, error)) return ViewerError{22, "", error};
  char block[kSubmitBlock];
  for (;;) {
    const ssize_t n = ::read(file.fd(), block, sizeof block);
    // A signal interrupted the read before any data came, so the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ViewerError{21, r.file, errno};
    if (n == 0) break;
    if (!pipe->Write(std::string_view(block, static_cast<std::size_t>(n)), kPipeTimeoutMs, error))
      return ViewerError{22, "", error};
  }
  return std::nullopt;
}

}  // namespace preview
