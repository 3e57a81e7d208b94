// The transport's socket layer, shared by the POP3 and the SMTP client: one TCP connection
// with a time-out on connecting and a deadline for every reply (however slowly a peer
// drips it), waits that end within a second when the process is asked to stop (a pending
// SIGTERM or SIGINT), an optional TLS session over it
// (OpenSSL; the server's certificate and name are checked against the system's CAs or a
// named CA file, and a failed check fails the connection), and a read buffer from which
// whole lines are taken.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>

struct ssl_ctx_st;
struct ssl_st;

// A server setting: "host", "host:port" or "[v6 address]:port"; without a port the
// default. False for a text that is none of these (a bad port, an unclosed bracket).
bool qvEmParseServer(const std::string& text, int defaultPort, std::string& host, int& port);

class qvEmSocket {
 public:
  using Clock = std::chrono::steady_clock;
  // LastError() after a wait that a stop request ended.
  static constexpr int kStopped = ECANCELED;

  qvEmSocket() = default;
  qvEmSocket(const qvEmSocket&) = delete;
  qvEmSocket& operator=(const qvEmSocket&) = delete;
  // Closes an open connection; never throws.
  ~qvEmSocket();

  // Connects to host (null: "localhost") at port, each address tried for at most
  // timeoutMs: 1 connected, 0 failed (LastError set).
  int Connect(const char* host, int port, int timeoutMs);
  // Starts TLS on the connection, checking the certificate against caFile (empty: the
  // system's CAs) and host: 1, or 0 with why set.
  int StartTls(const std::string& host, const std::string& caFile, std::string& why);
  bool IsTls() const { return ssl_ != nullptr; }
  bool IsOpen() const { return fd_ >= 0; }
  // Sends all of data: length, or -1 (LastError set).
  int Send(const char* data, int length);
  int Send(const std::string& data) { return Send(data.data(), static_cast<int>(data.size())); }
  // Appends what arrives within timeoutMs (at most size bytes) to out: the count, 0 when
  // the peer has closed, -1 on a failure or when the time ran out.
  int Receive(std::string& out, std::size_t size, int timeoutMs);
  // Takes one line up to and including its LF into line, or the first maxBytes bytes of a
  // longer one: 1, or 0 when the connection failed or closed, the deadline passed or a stop
  // was asked for (LastError ETIMEDOUT, kStopped).
  int ReadLine(std::string& line, std::size_t maxBytes, Clock::time_point deadline);
  int ReadLine(std::string& line, std::size_t maxBytes, int timeoutMs) {
    return ReadLine(line, maxBytes, Clock::now() + std::chrono::milliseconds(timeoutMs));
  }
  // Shuts down and closes; a failure raises 16884 with the system's error.
  void Close();
  // Closes without raising (clean-up paths).
  void Drop() noexcept;
  int LastError() const { return error_; }

 private:
  // Fills the read buffer with what arrives before the deadline: > 0, 0 closed, -1 failed.
  int Fill(Clock::time_point deadline);
  void EndTls() noexcept;

  int fd_ = -1;
  int error_ = 0;
  ssl_ctx_st* ctx_ = nullptr;
  ssl_st* ssl_ = nullptr;
  std::string buffer_;
  std::size_t taken_ = 0;
};
