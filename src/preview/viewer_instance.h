// One view manager a user: the first start holds the lock file
// "<runtime dir>/Vorlane_QvPrintPreview.lock" and listens on the local socket
// "<runtime dir>/Vorlane_QvPrintPreview"; a second start that finds the lock taken connects
// there and writes "show\n", upon which the first brings its window forward, and exits 183.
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
  // Nothing when another start holds the lock (errno EWOULDBLOCK) or it cannot be made.
  static std::optional<SingleInstance> Take();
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
