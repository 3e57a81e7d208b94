// Local stream sockets: the stand-in for named pipes. A pipe name maps (MapPath) to a path
// under the runtime directory, where the serving side listens on a Unix domain socket and
// clients connect to it. What travels over a connection, and how it is framed, is the
// business of the protocol that uses it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace port {

// One end of a connection. Descriptors are close-on-exec and non-blocking; every call
// waits with poll up to its timeout (-1: no limit). Writing to a closed peer gives EPIPE,
// never a signal.
class LocalSocket {
 public:
  // Connects to the socket at path, trying again every 10 ms while nobody listens there
  // yet (no such file, connection refused, backlog full) until timeoutMs has passed, which
  // gives ETIMEDOUT. Any other failure (a name too long, no permission) is given at once.
  static std::optional<LocalSocket> Connect(const std::string& path, int timeoutMs, int& error);

  LocalSocket(LocalSocket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  LocalSocket& operator=(LocalSocket&& o) noexcept;
  LocalSocket(const LocalSocket&) = delete;
  LocalSocket& operator=(const LocalSocket&) = delete;
  ~LocalSocket();

  // Writes all of data; false with error set (ETIMEDOUT when the peer stops reading).
  bool Write(std::string_view data, int timeoutMs, int& error);
  // Reads what has arrived, at most size bytes: the count, 0 when the peer has closed, -1
  // with error set (ETIMEDOUT when nothing came in time).
  long Read(char* buffer, std::size_t size, int timeoutMs, int& error);
  // True when the process at the other end runs as the same user as this one.
  bool PeerIsSameUser() const;

 private:
  friend class LocalListener;
  explicit LocalSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The serving side: listens at a path until it is dropped.
class LocalListener {
 public:
  // Listens at path, making missing parent directories (mode 0700). A socket file left by
  // a listener that has gone is replaced; one that somebody still listens on gives
  // EADDRINUSE, as does any other kind of file there.
  static std::optional<LocalListener> Listen(const std::string& path, int& error);

  LocalListener(LocalListener&& o) noexcept;
  LocalListener& operator=(LocalListener&&) = delete;
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;
  // Stops listening and removes the socket file, unless another listener has taken the
  // name since.
  ~LocalListener();

  // The next connection, waiting up to timeoutMs; nothing with error set (ETIMEDOUT).
  std::optional<LocalSocket> Accept(int timeoutMs, int& error);

 private:
  LocalListener(int fd, std::string path, unsigned long long ino) : fd_(fd), path_(std::move(path)), ino_(ino) {}
  int fd_ = -1;
  std::string path_;
  unsigned long long ino_ = 0;
};

}  // namespace port
