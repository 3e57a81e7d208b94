// The sending side of the preview transfer (the table in preview/transfer.h).
//
// The data length announced is the size of the file opened, and exactly that many bytes
// are sent: a file that grew meanwhile gets 1038 as a warning (the rest is not sent), one
// that shrank gets 1038 and the transfer fails without its closing zero byte.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "port/net_socket.h"
#include "preview/agent.h"
#include "preview/transfer.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/socket.h"

namespace preview {

namespace {

// Closes the socket on every path; a failing close is 1037.
class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (fd_ >= 0) SockClose(fd_);
  }
  int fd() const { return fd_; }
  // Hands the socket over to the caller.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    if (SockClose(fd) == 0) return true;
    MsgReportInt(1037, errno);
    return false;
  }

 private:
  int fd_;
};

bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const int n = SockSend(fd, data.data(), static_cast<int>(data.size()), 0);
    if (n <= 0) {
      MsgReportInt(1036, n == 0 ? EPIPE : errno);
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Exactly one byte, 0x00.
bool ReceiveAck(int fd) {
  char byte = 1;
  const int n = SockRecv(fd, &byte, 1, 0);
  if (n == 1 && byte == kAck) return true;
  MsgReportInt(1036, n < 0 ? errno : (n == 0 ? ECONNRESET : EPROTO));
  return false;
}

bool Step(int fd, std::string_view data) { return SendAll(fd, data) && ReceiveAck(fd); }

// The announced size: that of a regular file, else 0 (which the view manager refuses).
std::uint64_t AnnouncedSize(std::FILE* file) {
  struct stat st {};
  if (::fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

// The bytes the file holds beyond the announced ones (counted, not sent).
std::uint64_t CountRest(std::FILE* file) {
  std::uint64_t extra = 0;
  std::vector<char> buffer(64 * 1024);
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) extra += n;
  return extra;
}

void ReportSizeDiffers(std::uint64_t announced, std::uint64_t held) {
  MsgReportStr2(1038, std::to_string(announced).c_str(), std::to_string(held).c_str());
}

std::optional<int> Connect(const AgentSend& send) {
  if (!SockInit()) {
    MsgReport(1030);
    return std::nullopt;
  }
  const int fd = SockSocket(kSockAfInet, kSockStream, 6);
  if (fd < 0) {
    MsgReportStrInt(1031, send.host.c_str(), errno);
    return std::nullopt;
  }
  Connection guard(fd);
  char local[513];
  if (SockGetHostName(local, sizeof local) != 0) {
    MsgReportInt(1032, errno);
    return std::nullopt;
  }
  auto host = SockResolveHost(send.host);
  if (!host || host->addresses.empty()) {
    MsgReportStrInt(1033, send.host.c_str(), host ? 0 : ENOENT);
    return std::nullopt;
  }
  SockAddrIn address;
  address.port = SockHtons(static_cast<std::uint16_t>(send.port));
  address.address = host->addresses.front();
  port::NetAddress to;
  to.family = kSockAfInet;
  to.length = sizeof address;
  std::memcpy(to.bytes.data(), &address, sizeof address);
  int error = 0;
  if (port::NetConnectTimeout(fd, to, send.timeoutMs, error) != 0) {
    MsgReportStrInt(1035, send.host.c_str(), error);
    return std::nullopt;
  }
  if (port::NetSetTimeouts(fd, send.timeoutMs) != 0) {
    MsgReportStrInt(1035, send.host.c_str(), errno);
    return std::nullopt;
  }
  return guard.Release();
}

std::string LocalHost() {
  char name[513] = {};
  if (SockGetHostName(name, sizeof name) != 0) return {};
  return ShortHostName(name);
}

// Steps 8 to 11: the data subcommand, exactly the announced bytes, the closing zero.
bool SendData(int fd, std::FILE* file, const std::string& host) {
  const std::uint64_t announced = AnnouncedSize(file);
  if (!Step(fd, PreviewSubcommand(kDataFile, announced, "dfA", host))) return false;
  char piece[kAgentPiece];
  std::uint64_t sent = 0;
  while (sent < announced) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof piece, announced - sent));
    const std::size_t n = std::fread(piece, 1, want, file);
    if (n == 0) break;
    if (!SendAll(fd, std::string_view(piece, n))) return false;
    sent += n;
  }
  if (sent < announced) {
    ReportSizeDiffers(announced, sent);
    if (std::ferror(file)) MsgReportInt(1039, 1);
    return false;
  }
  if (const std::uint64_t extra = CountRest(file); extra > 0) ReportSizeDiffers(announced, announced + extra);
  return Step(fd, std::string_view("\0", 1));
}

}  // namespace

bool PreviewSendFile(const AgentSend& send, std::FILE* file) {
  auto fd = Connect(send);
  if (!fd) return false;
  Connection connection(*fd);
  const std::string host = LocalHost();
  const std::string control =
      PreviewControlFile(host, PathGetExtension(send.path), send.path, send.source, send.key);
  bool ok = Step(*fd, std::string(1, kReceiveJob) + send.queue + "\n") &&
            Step(*fd, PreviewSubcommand(kControlFile, control.size(), "cfA", host)) &&
            SendAll(*fd, control) && Step(*fd, std::string_view("\0", 1)) && SendData(*fd, file, host);
  if (ok && std::ferror(file)) {
    MsgReportInt(1039, 1);
    ok = false;
  }
  return connection.Close() && ok;
}

}  // namespace preview
