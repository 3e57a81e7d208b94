// The view manager's threads beside the window's: the receiving thread, which accepts
// connections and serves each on a thread of its own (up to kMaxReceiving at once: receive,
// hand the file over), and the display thread, which shows one file at a time and waits
// while its viewer runs. A connection must show the preview key (its control file) within
// kAuthenticateMs of its accept, else it is dropped: one that sends nothing holds nobody
// up for longer than that, and never the others.
//
//   receiving thread                 display lock                 display thread
//   accept -> PreviewReceive -> file --push--> pending queue --pop--> prompt? -> viewer
//                                    waiting/shown counts
//
// Files already in the work directory are shown first (oldest first, only those stamped
// later than LastViewDate); received ones in the order they arrived. The window side gets
// what it must show through the hooks, which it posts to the window thread; the prompt
// hook blocks the display thread until the user has answered.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "port/net_socket.h"
#include "preview/receiver.h"
#include "preview/viewer_errors.h"
#include "preview/viewer_log.h"
#include "preview/viewer_settings.h"

namespace preview {

inline constexpr int kMaxReceiving = 64;
inline constexpr int kAuthenticateMs = 5000;

struct PromptRequest {
  std::string path;
  std::string host;    // "" for a file found in the work directory
  std::string source;
};

struct ViewerHooks {
  std::function<void(const ViewerError&)> error;
  std::function<void(const std::string&)> note;  // a plain text for a message box
  std::function<void()> refresh;                 // the counts changed
  std::function<void(bool busy)> busy;
  // True when the user chose to view the file.
  std::function<bool(const PromptRequest&)> prompt;
};

struct ViewerConfig {
  std::string workDir;
  std::string key;  // without one nothing is received
  std::string listenAddress = "127.0.0.1";
  int port = 2097;
  std::vector<std::string> allowedPeers;  // empty: any
  std::uint64_t maxData = 4ULL << 30;
  int timeoutMs = 30000;
  std::string opener = "xdg-open";  // the desktop's "open with its program"
};

// The settings that say how to listen, from the registry.
ViewerConfig ConfigFromSettings(ViewerSettings& settings, const std::string& workDir);

class ViewManager {
 public:
  ViewManager(ViewerSettings& settings, ViewerLog& log, ViewerConfig config, ViewerHooks hooks);
  ~ViewManager();
  ViewManager(const ViewManager&) = delete;
  ViewManager& operator=(const ViewManager&) = delete;

  void StartDisplay();
  // Listens on the address and port. kNoKey (told through the note hook) without a preview
  // key; kFailed (error 23 reported) when the socket cannot be had.
  enum class Listening { kOn, kNoKey, kFailed };
  Listening StartReceiving();
  int port() const { return listener_ ? listener_->port() : 0; }
  int waiting() const;
  int shown() const;
  // Deletes the work directory's files older than two days, once per calendar day.
  void PurgeIfDue();
  // Stops receiving and displaying (the display thread is waited for up to a second:
  // a viewer still open stays open), then purges.
  void Shutdown();
  const ViewerConfig& config() const { return config_; }
  ViewerLog& log() { return log_; }

 private:
  struct Pending {
    std::string path, host, source;
  };
  void Receiving();
  void ServeOne(int fd);
  // Joins the connection threads that have ended (all of them with all); their number.
  std::size_t Reap(bool all);
  void Display();
  // Shows a file (the prompt when asked for, then the viewer); with check, only one stamped
  // later than LastViewDate.
  void Show(const Pending& file, bool check, const ViewStamp& stamp);
  bool OpenWithViewer(const std::string& path);
  void Busy(bool busy);

  ViewerSettings& settings_;
  ViewerLog& log_;
  ViewerConfig config_;
  ViewerHooks hooks_;
  std::optional<port::NetListener> listener_;
  std::atomic<bool> stop_{false};
  std::thread receiving_, display_;
  // The threads of the connections being served, each with its end flag.
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::vector<Connection> connections_;  // the receiving thread's alone
  std::mutex reportLock_;                // one connection's report or log line at a time
  std::mutex endedLock_;
  std::condition_variable connectionEnded_;
  mutable std::mutex lock_;  // the display lock
  std::condition_variable changed_;
  std::deque<Pending> pending_;
  int waiting_ = 0, shown_ = 0;
  std::mutex purgeLock_;
  int purgedDay_ = -1;  // days since the epoch of the last purge
};

}  // namespace preview
