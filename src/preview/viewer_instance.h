// One view manager a user: the first start holds the lock file
// "<user runtime dir>/Vorlane_QvPrintPreview.lock" and listens on the local socket
// "<user runtime dir>/Vorlane_QvPrintPreview" (UserRuntimeDir, viewer_files.h); a second
// start that finds the lock taken connects there and writes "show\n", upon which the first
// brings its window forward, and exits 183. A lock that cannot be made at all is no other
// instance: the start names the file and the reason instead.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "port/file_lock.h"
#include "port/local_socket.h"

namespace preview {

inline constexpr int kAlreadyRunningExit = 183;

class SingleInstance {
 public:
  // Nothing when another start holds the lock (error EWOULDBLOCK) or it cannot be made
  // (error the errno of making its directory or file).
  static std::optional<SingleInstance> Take(int& error);
  // The lock file's path.
  static std::string LockPath();
  SingleInstance(SingleInstance&& o) noexcept;
  SingleInstance& operator=(SingleInstance&&) = delete;
  ~SingleInstance();
  // Serves the "show" requests of later starts in a thread of its own until dropped.
  bool Serve(std::function<void()> onShow);

 private:
  explicit SingleInstance(port::FileLock lock) : lock_(std::move(lock)) {}
  port::FileLock lock_;
  std::optional<port::LocalListener> listener_;
  std::unique_ptr<std::atomic<bool>> stop_ = std::make_unique<std::atomic<bool>>(false);
  std::thread thread_;
};

// Asks the running view manager to show itself; false when none answered.
bool AskRunningToShow();

}  // namespace preview
