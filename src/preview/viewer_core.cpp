// The view manager's receiving and display threads.
#include "preview/viewer_core.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <system_error>

#include "port/clock.h"
#include "port/process.h"
#include "preview/transfer.h"
#include "preview/viewer_files.h"

namespace preview {

namespace {

// Receives files and shows them one at a time. The receiving thread accepts connections and gives
// each a thread of its own, which runs the transfer and puts a displayable file on the pending
// queue. The display thread first goes through files left in the work directory, then takes the
// queue in order and waits for each viewer to end. Queue and counters are guarded by lock_, and
// reports from connections by reportLock_. Shutdown sets stop_, which the waiting loops check, and
// joins the threads.
std::vector<std::string> SplitPeers(const std::string& text) {
  std::vector<std::string> peers;
  std::size_t at = 0;
  // The loop also runs with at equal to the length, which yields an empty last piece. "a, b,,"
  // gives "a" and "b", since empty pieces are dropped.
  while (at <= text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    std::string p = text.substr(at, end - at);
    p.erase(0, p.find_first_not_of(" \t"));
    p.erase(p.find_last_not_of(" \t") + 1);
    if (!p.empty()) peers.push_back(p);
    at = end + 1;
  }
  return peers;
}

ViewStamp NowStamp() {
  const auto now = port::Now();
  // time_t holds whole seconds only, so the milliseconds are passed separately.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return StampOf(port::Clock::to_time_t(now), static_cast<int>(ms));
}

}  // namespace

ViewerConfig ConfigFromSettings(ViewerSettings& s, const std::string& workDir) {
  ViewerConfig c;
  c.workDir = workDir;
  c.key = s.Text("PreviewKey").value_or("");
  c.listenAddress = s.Text("ListenAddress").value_or("127.0.0.1");
  // Only the low 16 bits count: 67633 becomes 2097.
  c.port = static_cast<int>(s.Number("Port", kPreviewPort) & 0xFFFF);
  c.allowedPeers = SplitPeers(s.Text("AllowedPeers").value_or(""));
  // The default limit is 4 GiB, 4294967296 bytes.
  c.maxData = s.Number("MaxPreviewSize", 4ULL << 30);
  // Capped at an hour before the conversion, so the product of at most 3,600,000 ms fits an int.
  c.timeoutMs = static_cast<int>(std::min<std::uint64_t>(s.Number("TimeOut", 30), 3600)) * 1000;
  return c;
}

ViewManager::ViewManager(ViewerSettings& settings, ViewerLog& log, ViewerConfig config, ViewerHooks hooks)
    : settings_(settings), log_(log), config_(std::move(config)), hooks_(std::move(hooks)) {}

// Destroying a joinable thread would end the program; after an earlier Shutdown() this call
// returns at once.
ViewManager::~ViewManager() { Shutdown(); }

int ViewManager::waiting() const {
  std::lock_guard lock(lock_);
  return waiting_;
}

int ViewManager::shown() const {
  std::lock_guard lock(lock_);
  return shown_;
}

void ViewManager::Busy(bool busy) {
  if (hooks_.busy) hooks_.busy(busy);
}

void ViewManager::StartDisplay() {
  if (!display_.joinable()) display_ = std::thread([this] { Display(); });
}

ViewManager::Listening ViewManager::StartReceiving() {
  // Checked before the socket is opened, so without a usable key the port is never listened on.
  if (!IsValidPreviewKey(config_.key)) {
    log_.Write("No preview key set: no files are received.\n");
    if (hooks_.note) hooks_.note("No preview key (PreviewKey) is set: the view manager receives no files.");
    return Listening::kNoKey;
  }
  int error = 0;
  auto listener = port::NetListener::Listen(config_.listenAddress, config_.port, error);
  if (listener) listener_.emplace(std::move(*listener));
  if (!listener_) {
    if (hooks_.error) hooks_.error(ViewerError{23, "Bind", error});
    return Listening::kFailed;
  }
  receiving_ = std::thread([this] { Receiving(); });
  return Listening::kOn;
}

// Joins ended connection threads, or with all set the running ones too, closes the gaps and
// returns how many remain. With slot 0 ended and 1 and 2 running, these two move to 0 and 1 and
// the list shrinks to 2. Only the receiving thread touches the list, so it needs no lock.
std::size_t ViewManager::Reap(bool all) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < connections_.size(); ++i) {
    Connection& c = connections_[i];
    if (all || *c.ended) {
      c.thread.join();
    } else if (kept++ != i) {
      // Onto a slot whose thread was joined (a thread moved onto a live one would end the
      // program).
      connections_[kept - 1] = std::move(c);
    }
  }
  connections_.resize(kept);
  return kept;
}

void ViewManager::Receiving() {
  while (!stop_) {
    if (Reap(false) >= static_cast<std::size_t>(kMaxReceiving)) {
      // Every slot is taken: the next connection waits in the queue until one ends.
      std::unique_lock lock(endedLock_);
      // The limit of 200 ms lets the loop notice stop_ even when no connection ends.
      connectionEnded_.wait_for(lock, std::chrono::milliseconds(200));
      continue;
    }
    int error = 0;
    // Accept gives up after 200 ms for the same reason, and that time-out is not reported as an
    // error.
    const int fd = listener_->Accept(200, error);
    if (fd < 0) {
      if (error != ETIMEDOUT && error != EINTR && error != EAGAIN) {
        if (hooks_.error) hooks_.error(ViewerError{23, "Accept", error});
        // Keeps a lasting error from filling the loop with reports.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
      continue;
    }
    // Shared by the thread and its list entry, because Reap() may move the entry while the thread
    // still runs.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    try {
      connections_.push_back(Connection{std::thread([this, fd, ended] {
                                          ServeOne(fd);
                                          port::NetClose(fd);
                                          if (hooks_.refresh) hooks_.refresh();
                                          {
                                            // Set after the socket is closed and the window
                                            // refreshed, so that Reap() joins a thread with almost
                                            // nothing left to do.
                                            std::lock_guard lock(endedLock_);
                                            *ended = true;
                                          }
                                          connectionEnded_.notify_all();
                                        }),
                                        ended});
    } catch (const std::system_error&) {
      port::NetClose(fd);  // no thread to be had: the sender tries again
    }
  }
  // The connection threads use this object and must be finished before Shutdown() goes on.
  Reap(true);
}

void ViewManager::ServeOne(int fd) {
  if (!config_.allowedPeers.empty()) {
    const std::string peer = port::NetPeerAddress(fd);
    // Addresses are compared as text, so an entry must be written just as NetPeerAddress gives it.
    // An empty list admits any peer.
    if (std::find(config_.allowedPeers.begin(), config_.allowedPeers.end(), peer) == config_.allowedPeers.end()) {
      log_.Write("Refused a connection from " + peer + ".\n");
      return;
    }
  }
  SocketStream stream(fd, config_.timeoutMs);
  // Until the control file has shown the key: a short deadline, whatever the time-out.
  stream.SetDeadline(std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(std::min(kAuthenticateMs, config_.timeoutMs)));
  bool authenticated = false;
  ReceiverHooks hooks;
  // Connections run side by side, so the lock keeps their reports from mixing.
  hooks.report = [this, &stream](const ReceiverReport& r) {
    if (stream.deadlinePassed()) return;  // said once below
    std::lock_guard lock(reportLock_);
    if (r.error != 0 && hooks_.error) hooks_.error(ViewerError{r.error, r.item, r.code});
    if (r.error == 0 && hooks_.note) hooks_.note(r.text);
  };
  hooks.log = [this](const std::string& text) {
    std::lock_guard lock(reportLock_);
    log_.Write(text);
  };
  // Once the key is shown, a large file may take longer than the short deadline; the stream's own
  // time-out remains.
  hooks.authenticated = [&] {
    authenticated = true;
    stream.ClearDeadline();
  };
  // Preserve is read for each connection, so a change made in the window applies to the next file.
  const ReceiverSettings settings{config_.key, config_.workDir, settings_.YesNo("Preserve"), config_.maxData};
  auto got = PreviewReceive(stream, settings, hooks);
  if (!authenticated && stream.deadlinePassed()) {
    std::lock_guard lock(reportLock_);
    log_.Write("Dropped a connection from " + port::NetPeerAddress(fd) + " that did not show the preview key within " +
               std::to_string(std::min(kAuthenticateMs, config_.timeoutMs) / 1000) + " seconds.\n");
  }
  // A file of another kind stays stored but is not queued.
  if (!got || !IsDisplayable(got->path)) return;
  {
    std::lock_guard lock(lock_);
    // Queue and count change under one lock, so the display thread does not see one without the
    // other.
    pending_.push_back(Pending{got->path, got->host, got->source});
    ++waiting_;
  }
  changed_.notify_all();
}

void ViewManager::Display() {
  Busy(false);
  std::vector<std::string> files = DisplayableFiles(config_.workDir);
  {
    std::lock_guard lock(lock_);
    // The files found are counted at once and taken off one by one below, including those that
    // turn out not to be newer.
    waiting_ += static_cast<int>(files.size());
  }
  if (hooks_.refresh) hooks_.refresh();
  // What was there before: oldest first, each stamped with its creation time.
  for (const std::string& path : files) {
    if (stop_) break;
    {
      std::lock_guard lock(lock_);
      --waiting_;
    }
    // A trial open passes over files that have vanished, cannot be read or are symbolic links.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    ::close(fd);
    Show(Pending{path, "", ""}, true, FileStamp(path).value_or(NowStamp()));
  }
  for (;;) {
    Pending next;
    {
      std::unique_lock lock(lock_);
      // The condition guards against a wake-up without cause and against a notice sent before the
      // wait began.
      changed_.wait(lock, [&] { return stop_ || !pending_.empty(); });
      // Stopping goes before queued files; they remain in the work directory.
      if (stop_) break;
      next = pending_.front();
      pending_.pop_front();
      --waiting_;
      ++shown_;
    }
    Busy(true);
    if (hooks_.refresh) hooks_.refresh();
    // Files just received are shown whatever their stamp, so the comparison with the last date is
    // turned off.
    Show(next, false, FileStamp(next.path).value_or(NowStamp()));
    Busy(false);
  }
}

void ViewManager::Show(const Pending& file, bool check, const ViewStamp& stamp) {
  // Strictly later: the file whose stamp was saved last is not shown again at the next start.
  if (check && !(stamp > settings_.LastViewDate())) return;
  // Saved before the prompt, so a file the user declines does not come back at the next start
  // either.
  settings_.SetLastViewDate(stamp);
  log_.Write(file.host.empty() ? "Processing queued file " + file.path + ".\n"
                               : "Received file " + file.path + " from " + file.host + ".\n");
  // When a prompt is wanted but no hook can ask, the file is not opened.
  if (settings_.YesNo("Prompt") && !(hooks_.prompt && hooks_.prompt(PromptRequest{file.path, file.host, file.source})))
    return;
  OpenWithViewer(file.path);
}

bool ViewManager::OpenWithViewer(const std::string& path) {
  int error = 0;
  auto viewer = port::Process::Spawn({config_.opener, path}, error);
  if (!viewer) {
    if (hooks_.error) hooks_.error(ViewerError{14, path, error});
    return false;
  }
  // Until the viewer ends, or the program does (the viewer then stays open).
  while (!viewer->Wait(200))
    if (stop_) return true;
  const auto& end = viewer->Exit();
  // An end by signal counts as a failure even when the exit code is 0.
  if (end->code != 0 || end->signal != 0) {
    if (hooks_.error)
      hooks_.error(ViewerError{14, path, 0, config_.opener + " ended with status " + std::to_string(end->code)});
    return false;
  }
  return true;
}

void ViewManager::PurgeIfDue() {
  std::lock_guard lock(purgeLock_);
  const std::time_t now = port::Clock::to_time_t(port::Now());
  const std::tm t = port::LocalTime(port::Now());
  // A day of the year is at most 365, so a factor of 400 keeps years apart. For 18 December 2026
  // this is 2026 * 400 + 351 = 810751.
  const int day = (t.tm_year + 1900) * 400 + t.tm_yday;
  if (day == purgedDay_) return;
  // Noted before the purge, so a purge that deletes nothing is not repeated that day either.
  purgedDay_ = day;
  const std::vector<std::string> deleted = PurgeOldFiles(config_.workDir, now);
  // Four names go on a line; the inner limit handles a shorter last group.
  for (std::size_t i = 0; i < deleted.size(); i += 4) {
    std::string names;
    for (std::size_t j = i; j < std::min(i + 4, deleted.size()); ++j) names += (j > i ? " " : "") + deleted[j];
    log_.Write("Purging obsolete files: " + names + "\n");
  }
}

void ViewManager::Shutdown() {
  {
    // Under the display lock: the display thread either waits already or sees the stop.
    std::lock_guard lock(lock_);
    // The exchange lets only the first caller through, so an explicit call and the destructor can
    // follow one another.
    if (stop_.exchange(true)) return;
  }
  changed_.notify_all();
  // Receiving ends first, and with it the connection threads, so nothing is added to the queue
  // once the display thread is joined.
  if (receiving_.joinable()) receiving_.join();
  // The display thread ends within its viewer wait's slice; a prompt it waits for is
  // answered "not view" by the window side once the program is ending.
  if (display_.joinable()) display_.join();
  // Released only now, because the receiving thread was using it in Accept.
  listener_.reset();
  PurgeIfDue();
}

}  // namespace preview
