// TCP and UDP sockets: the system's BSD sockets under the runtime's socket calls
// (runtime/socket.h), which are the one place the programs open network sockets.
//
// Address families, types and protocols are the numbers callers pass: for IPv4 the
// socket interface has always had the same ones (family 2, stream 1, datagram 2, TCP 6,
// UDP 17). Addresses are passed as the socket interface lays them out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace port {

// A descriptor (close-on-exec) or -1.
int NetSocket(int family, int type, int protocol);
// 0 or -1.
int NetConnect(int socket, const void* address, int length);
int NetClose(int socket);
// Bytes received (0 when the peer has closed) or -1; interrupted calls are resumed.
int NetRecv(int socket, void* buffer, int length, int flags);
// Bytes sent or -1; a closed peer gives -1, never a signal.
int NetSend(int socket, const void* buffer, int length, int flags);
// Bytes sent in one datagram to the address, or -1; interrupted calls are resumed.
int NetSendTo(int socket, const void* buffer, int length, int flags, const void* address, int addressLength);
// The port of a service in the system's services database (any protocol), in network
// byte order; nothing when the name is unknown.
std::optional<std::uint16_t> NetServicePort(const std::string& name);
// 0 with the NUL-terminated host name in buffer, or -1 when it does not fit.
int NetGetHostName(char* buffer, int length);

// The IPv4 addresses of a host: its canonical name and each address in network order.
struct NetHostV4 {
  std::string name;
  std::vector<std::array<std::uint8_t, 4>> addresses;
};
// Looks the name up (a dotted address needs no name service); nothing when unknown.
std::optional<NetHostV4> NetResolveV4(const std::string& name);

// One address of a host and port, IPv4 or IPv6, as the socket interface lays it out.
struct NetAddress {
  int family = 0;
  int length = 0;
  std::array<std::uint8_t, 28> bytes{};
};
// Every stream address of host ("127.0.0.1", "::1" or a name) at port, in the order the
// resolver gives them; empty when the host is unknown.
std::vector<NetAddress> NetResolve(const std::string& host, int port);
// Connects, waiting at most timeoutMs (-1: no limit): 0, or -1 with error set (ETIMEDOUT
// when the time ran out).
int NetConnectTimeout(int socket, const NetAddress& address, int timeoutMs, int& error);
// Waits up to timeoutMs (-1: no limit) for the socket to turn readable (data, the peer's
// end or an error): 1 readable, 0 the time ran out, -1 the wait failed.
int NetWaitReadable(int socket, int timeoutMs);
// Makes every blocking receive and send on the socket give up after timeoutMs: 0 or -1.
int NetSetTimeouts(int socket, int timeoutMs);
// Writes to a socket whose peer has gone (also through a library that writes the
// descriptor itself, as a TLS library does) fail with EPIPE instead of ending the process.
void NetIgnoreBrokenPipe();
// Ends both directions of a connection (shutdown): 0 or -1.
int NetShutdown(int socket);
// The numeric address of a connection's far end ("127.0.0.1", "::1"); "" when unknown.
std::string NetPeerAddress(int socket);

// A listening TCP socket on a numeric address ("127.0.0.1", "::1"); port 0 takes a free
// one. The serving side of a connection, as a receiver (or a test's peer) needs it.
class NetListener {
 public:
  static std::optional<NetListener> Listen(const std::string& address, int port, int& error);
  NetListener(NetListener&& o) noexcept : fd_(o.fd_), port_(o.port_) { o.fd_ = -1; }
  NetListener& operator=(NetListener&&) = delete;
  NetListener(const NetListener&) = delete;
  NetListener& operator=(const NetListener&) = delete;
  ~NetListener();

  int port() const { return port_; }
  // The next connection's descriptor (close it with NetClose), waiting up to timeoutMs
  // (-1: no limit); -1 with error set (ETIMEDOUT).
  int Accept(int timeoutMs, int& error);

 private:
  NetListener(int fd, int port) : fd_(fd), port_(port) {}
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace port
