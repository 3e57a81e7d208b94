// Connections of the transport: TCP through port/net_socket, TLS through OpenSSL.
#include "lib/email/plugins/pop/pop_socket.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <charconv>

#include "lib/core/qvexception.h"
#include "lib/email/plugins/pop/pop_ids.h"
#include "port/net_socket.h"
#include "port/signals.h"

namespace {

// Resolves and connects a TCP peer, can lay a checked TLS session over the same descriptor, and
// hands replies out by lines or by chunks. Connect comes first, and StartTls may follow once the
// plain replies are used up. ReadLine and Receive take bytes from one shared buffer, buffer_ from
// taken_ on, and Fill alone adds to it from the network. Connect, Send and Fill leave their reason
// for failing in error_, while StartTls returns its own as text. Close resets the object, so it
// can connect again.
constexpr std::size_t kReceiveStep = 16384;
// The longest single wait: a stop request is looked at between two.
constexpr int kWaitSliceMs = 1000;

// The whole text must be a decimal number from 1 to 65535: "110x", "", "0" and "70000" all fail.
// On failure port is untouched, so a default stored there stays.
bool ParsePortText(std::string_view text, int& port) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return false;
  port = value;
  return true;
}

// OpenSSL's last error as text (the queue is emptied).
std::string TlsErrorText() {
  std::string text;
  while (unsigned long e = ERR_get_error()) {
    char one[256];
    ERR_error_string_n(e, one, sizeof one);
    if (!text.empty()) text += "; ";
    text += one;
  }
  // OpenSSL can fail without queuing an error, for instance when the peer just hangs up, so an
  // empty queue still gives a text.
  return text.empty() ? std::string("the TLS handshake failed") : text;
}

// An IPv6 address, or a dotted IPv4 one: checked as an address, not as a name.
bool IsAddressLiteral(const std::string& host) {
  return host.find(':') != std::string::npos || host.find_first_not_of("0123456789.") == std::string::npos;
}

}  // namespace

// "[::1]:110" gives host "::1" and port 110, while "mail:" fails because its port is empty. An
// empty text succeeds with an empty host, which the caller has to replace.
bool qvEmParseServer(const std::string& text, int defaultPort, std::string& host, int& port) {
  port = defaultPort;
  if (!text.empty() && text[0] == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos || close == 1) return false;
    host = text.substr(1, close - 1);
    if (close + 1 == text.size()) return true;
    return text[close + 1] == ':' && ParsePortText(std::string_view(text).substr(close + 2), port);
  }
  const std::size_t colon = text.find(':');
  // Two or more colons without brackets cannot be host:port, so the whole text is the address and
  // the default port stands.
  if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
    host = text;  // a bare IPv6 address
    return true;
  }
  host = text.substr(0, colon);
  if (colon == std::string::npos) return true;
  return !host.empty() && ParsePortText(std::string_view(text).substr(colon + 1), port);
}

qvEmSocket::~qvEmSocket() { Drop(); }

int qvEmSocket::Connect(const char* host, int port, int timeoutMs) {
  Drop();
  const std::string name = host ? host : "localhost";
  const auto addresses = port::NetResolve(name, port);
  error_ = addresses.empty() ? EHOSTUNREACH : 0;
  for (const auto& address : addresses) {
    const int fd = port::NetSocket(address.family, 1, 0);
    if (fd < 0) {
      error_ = errno;
      continue;
    }
    if (port::NetConnectTimeout(fd, address, timeoutMs, error_) == 0) {
      port::NetSetTimeouts(fd, timeoutMs);
      // Stored only once connected, so IsOpen is never true for an attempt that failed.
      fd_ = fd;
      return 1;
    }
    port::NetClose(fd);
  }
  return 0;
}

// On failure only the TLS objects are freed; the TCP connection stays open and the caller must
// drop it.
int qvEmSocket::StartTls(const std::string& host, const std::string& caFile, std::string& why) {
  if (fd_ < 0 || ssl_) {
    why = "no connection to start TLS on";
    return 0;
  }
  // Bytes the server sent before the handshake would be read as if they had come under
  // TLS: a server (or somebody between) that sends them is not trusted.
  if (taken_ < buffer_.size()) {
    why = "the server sent data before the TLS handshake";
    return 0;
  }
  buffer_.clear();
  taken_ = 0;
  // OpenSSL writes to the socket itself, so a peer that has gone would otherwise end the process
  // with SIGPIPE.
  port::NetIgnoreBrokenPipe();
  // Errors left by earlier OpenSSL calls would otherwise turn up in this handshake's text.
  ERR_clear_error();
  ctx_ = SSL_CTX_new(TLS_client_method());
  if (!ctx_) {
    why = TlsErrorText();
    return 0;
  }
  SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  const int loaded = caFile.empty() ? SSL_CTX_set_default_verify_paths(ctx_)
                                    : SSL_CTX_load_verify_locations(ctx_, caFile.c_str(), nullptr);
  if (loaded != 1) {
    why = "the CA file " + caFile + " could not be read: " + TlsErrorText();
    EndTls();
    return 0;
  }
  ssl_ = SSL_new(ctx_);
  if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1) {
    why = TlsErrorText();
    EndTls();
    return 0;
  }
  // The certificate must name the server as the settings name it: a host name (also sent
  // as SNI) or an address literal.
  const bool literal = IsAddressLiteral(host);
  // Must be set before SSL_connect, since the name is compared as part of the certificate
  // verification.
  const int named = literal ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str())
                            : SSL_set1_host(ssl_, host.c_str());
  if (!literal) SSL_set_tlsext_host_name(ssl_, host.c_str());
  if (named != 1) {
    why = "the server name " + host + " cannot be checked";
    EndTls();
    return 0;
  }
  if (SSL_connect(ssl_) != 1) {
    // Read before EndTls frees the session that holds the verdict.
    const long verdict = SSL_get_verify_result(ssl_);
    why = verdict != X509_V_OK ? std::string("certificate check failed: ") + X509_verify_cert_error_string(verdict)
                               : TlsErrorText();
    EndTls();
    return 0;
  }
  return 1;
}

int qvEmSocket::Send(const char* data, int length) {
  if (fd_ < 0) {
    error_ = ENOTCONN;
    return -1;
  }
  int sent = 0;
  while (sent < length) {
    // Either call may take only part of the data, so the loop goes on from the first unsent byte.
    const int n = ssl_ ? SSL_write(ssl_, data + sent, length - sent) : port::NetSend(fd_, data + sent, length - sent, 0);
    if (n <= 0) {
      error_ = ssl_ ? EPIPE : errno;
      return -1;
    }
    sent += n;
  }
  return sent;
}

int qvEmSocket::Fill(Clock::time_point deadline) {
  if (fd_ < 0) {
    error_ = ENOTCONN;
    return -1;
  }
  if (taken_ == buffer_.size()) {
    buffer_.clear();
    taken_ = 0;
  }
  // Bytes OpenSSL has already decrypted no longer make the socket readable; waiting for them there
  // could run into the deadline.
  while (!(ssl_ && SSL_pending(ssl_) > 0)) {
    if (port::StopPending()) {
      error_ = kStopped;
      return -1;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      error_ = ETIMEDOUT;
      return -1;
    }
    // With 2500 ms left and a silent peer, the waits are about 1000, 1000 and 500 ms, with a look
    // for a stop request before each.
    const int ready = port::NetWaitReadable(fd_, static_cast<int>(std::min<long long>(left, kWaitSliceMs)));
    if (ready < 0) {
      error_ = errno;
      return -1;
    }
    if (ready > 0) break;
  }
  char chunk[kReceiveStep];
  int n;
  if (ssl_) {
    n = SSL_read(ssl_, chunk, sizeof chunk);
    if (n <= 0) {
      // Only the peer's TLS close notice counts as an orderly end; a connection cut off without
      // one is a failure.
      const int kind = SSL_get_error(ssl_, n);
      error_ = kind == SSL_ERROR_ZERO_RETURN ? 0 : ETIMEDOUT;
      return kind == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
  } else {
    n = port::NetRecv(fd_, chunk, sizeof chunk, 0);
    if (n < 0) {
      error_ = errno;
      return -1;
    }
    if (n == 0) return 0;
  }
  buffer_.append(chunk, static_cast<std::size_t>(n));
  return n;
}

int qvEmSocket::Receive(std::string& out, std::size_t size, int timeoutMs) {
  if (taken_ == buffer_.size()) {
    const int n = Fill(Clock::now() + std::chrono::milliseconds(timeoutMs));
    if (n <= 0) return n;
  }
  const std::size_t count = std::min(size, buffer_.size() - taken_);
  out.append(buffer_, taken_, count);
  taken_ += count;
  return static_cast<int>(count);
}

int qvEmSocket::ReadLine(std::string& line, std::size_t maxBytes, Clock::time_point deadline) {
  line.clear();
  for (;;) {
    const std::size_t lf = buffer_.find('\n', taken_);
    const std::size_t end = lf == std::string::npos ? buffer_.size() : lf + 1;
    // With maxBytes 10, a 25-byte line comes out as 10, 10 and 5 bytes over three calls. When no
    // LF is found and the limit is not reached, the buffer is used up entirely before Fill is
    // called.
    const std::size_t count = std::min(end - taken_, maxBytes - line.size());
    line.append(buffer_, taken_, count);
    taken_ += count;
    if ((!line.empty() && line.back() == '\n') || line.size() >= maxBytes) return 1;
    if (Fill(deadline) <= 0) return 0;
  }
}

// SSL_set_fd does not give the session ownership of the descriptor, so freeing it leaves fd_ open.
void qvEmSocket::EndTls() noexcept {
  if (ssl_) SSL_free(ssl_);
  if (ctx_) SSL_CTX_free(ctx_);
  ssl_ = nullptr;
  ctx_ = nullptr;
}

void qvEmSocket::Close() {
  if (fd_ < 0) return;
  if (ssl_) SSL_shutdown(ssl_);
  EndTls();
  const int fd = fd_;
  // Cleared before anything can raise, so a second Close or the destructor does not close the same
  // descriptor again.
  fd_ = -1;
  buffer_.clear();
  taken_ = 0;
  const bool shut = port::NetShutdown(fd) == 0 || errno == ENOTCONN;
  // Kept because NetClose may overwrite errno, and the first failure is the one reported.
  const int shutError = errno;
  const bool closed = port::NetClose(fd) == 0;
  if (!shut || !closed) {
    error_ = shut ? errno : shutError;
    QvExThrow(qvFormat(kPopSocketClose) << error_);
  }
}

void qvEmSocket::Drop() noexcept {
  try {
    Close();
  } catch (...) {
    // The connection is gone either way.
  }
}
