// A listening local stream socket that a program waits on in its own poll: the stand-in
// for a named pipe server whose clients connect, write or not, and close. The socket file
// gets the mode given (0660: the server's user and group may connect), its directory is
// made when missing. Connections are handed out as StreamConnection objects.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace port {

class StreamConnection {
 public:
  StreamConnection(StreamConnection&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  StreamConnection& operator=(StreamConnection&&) = delete;
  StreamConnection(const StreamConnection&) = delete;
  StreamConnection& operator=(const StreamConnection&) = delete;
  ~StreamConnection();
  // Waits up to timeoutMs for data: the count read (at most size), 0 when the peer closed
  // its end, -1 with error set (ETIMEDOUT when nothing came in time).
  long Read(char* buffer, std::size_t size, int timeoutMs, int& error);
  // The descriptor, for a wait on many connections at once.
  int fd() const { return fd_; }
  // Writes the bytes without waiting (and without SIGPIPE when the peer has gone): true
  // when all of them went.
  bool SendNow(std::string_view bytes);

 private:
  friend class StreamListener;
  explicit StreamConnection(int fd) : fd_(fd) {}
  int fd_ = -1;
};

class StreamListener {
 public:
  // A stale socket file (nobody listens) is replaced; a live one gives EADDRINUSE.
  static std::optional<StreamListener> Listen(const std::string& path, unsigned mode, int& error);
  StreamListener(StreamListener&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) { o.fd_ = -1; }
  StreamListener& operator=(StreamListener&&) = delete;
  StreamListener(const StreamListener&) = delete;
  StreamListener& operator=(const StreamListener&) = delete;
  ~StreamListener();  // stops listening and removes the socket file

  // Readable while a connection waits to be taken.
  int fd() const { return fd_; }
  // Takes a waiting connection without blocking; nothing when none was there (several
  // threads may race for one).
  std::optional<StreamConnection> TryAccept();
  // Takes and closes every waiting connection; true when there was one.
  bool DrainConnections();

 private:
  StreamListener(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
};

}  // namespace port
