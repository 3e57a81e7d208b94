// The receiving side of the preview transfer (preview/transfer.h), as the view manager's
// receiver thread runs it on one accepted connection.
//
// Bounds: a command line is at most 1,024 bytes, the control file at most 64 KiB, the data
// at most MaxPreviewSize. The data lands in a new file "qvpvNNNNNN" of the work directory,
// created exclusively (never through a link), and only a complete transfer gives it its
// name: the sender's base name with the received extension (Preserve), else "qvpvNNNNNN"
// with it. Anything short of that removes the file again: nothing is stored.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace preview {

// A byte stream with a time-out on every wait.
class PreviewStream {
 public:
  virtual ~PreviewStream() = default;
  // Bytes read (at most size), 0 at the peer's end, -1 with error set (EAGAIN: time-out).
  virtual long Read(char* buffer, std::size_t size, int& error) = 0;
  // All of data, or false with error set.
  virtual bool Write(std::string_view data, int& error) = 0;
};

// A connected socket whose every receive and send gives up after timeoutMs, and, while a
// deadline is set, once the deadline has passed (EAGAIN, and deadlinePassed() true).
class SocketStream : public PreviewStream {
 public:
  SocketStream(int fd, int timeoutMs);
  long Read(char* buffer, std::size_t size, int& error) override;
  bool Write(std::string_view data, int& error) override;
  void SetDeadline(std::chrono::steady_clock::time_point deadline);
  void ClearDeadline();
  bool deadlinePassed() const { return deadlinePassed_; }

 private:
  // The waits of the next receive or send: false (EAGAIN) when the deadline has passed.
  bool Arm(int& error);
  int fd_;
  int timeoutMs_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool deadlinePassed_ = false;
};

struct ReceiverSettings {
  std::string key;      // the preview key; the control file's K line must hold it
  std::string workDir;  // private (0700), no trailing '/'
  bool preserve = true;
  std::uint64_t maxData = 4ULL << 30;
};

struct ReceivedFile {
  std::string path;  // where it is stored
  std::string host;
  std::string source;
};

// What the receiver tells the view manager: a numbered error (20 file, 23 socket step,
// 24 rename, 25 communications) with its item and system code, or a plain text (number 0).
struct ReceiverReport {
  int error = 0;
  std::string item;
  int code = 0;
  std::string text;
};

struct ReceiverHooks {
  std::function<void(const ReceiverReport&)> report;
  std::function<void(const std::string&)> log;
  // The control file held the preview key: the sender is who it must be.
  std::function<void()> authenticated;
};

// The texts the receiver reports that are not numbered errors.
inline constexpr std::string_view kTextInvalidControlLength = "Invalid Control Length";
inline constexpr std::string_view kTextSecurityKey = "File did not contain proper security key.";
inline constexpr std::string_view kTextExpectedData = "Expected a control data record in received data";
inline constexpr std::string_view kTextDataLength = "Received data length incorrect";

std::optional<ReceivedFile> PreviewReceive(PreviewStream& stream, const ReceiverSettings& settings,
                                           const ReceiverHooks& hooks);

// A new file "<dir>/<prefix>NNNNNN" (six digits) made exclusively, mode 0600, never through
// a link: its descriptor and path, or nothing with errno set.
std::optional<std::pair<int, std::string>> CreateNumberedFile(const std::string& dir, std::string_view prefix);

}  // namespace preview
