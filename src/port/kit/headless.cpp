/*
 * Stands in for both display and user: the input methods work out what a user's action would leave
 * behind and pass it to the kit's User calls, while requests coming from the kit are logged and
 * answered from queues filled beforehand. Timers share one virtual clock, so their events come
 * only from Advance. Posted events are the exception to this single-threaded play: Wake may come
 * from another thread, and a mutex guards its counter.
 */
#include "port/kit/headless.h"

#include <chrono>

namespace kit {

void Headless::Type(Window w, int id, std::string_view text) {
  UserEdit(w, id, text, static_cast<int>(text.size()));
}

void Headless::Insert(Window w, int id, int position, std::string_view text) {
  std::string now = CtlGetText(w, id);
  // A position outside the text is clamped to its ends: in "abc", -1 inserts at 0 and 9 at 3.
  const auto at = std::min(static_cast<std::size_t>(std::max(position, 0)), now.size());
  now.insert(at, text);
  UserEdit(w, id, now, static_cast<int>(at + text.size()));
}

void Headless::Select(Window w, int id, int index, bool doubleClick) {
  UserListSelect(w, id, {index}, doubleClick);
}

// Fires due timers in time order, the lower id first on a tie. From 0, timers of 30 and 50 ms
// advanced by 100 fire at 30, 50, 60, 90 and 100.
void Headless::Advance(int ms) {
  const std::int64_t until = now_ + ms;
  for (;;) {
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due <= until && (next == timers_.end() || it->second.due < next->second.due)) next = it;
    if (next == timers_.end()) break;
    now_ = next->second.due;
    // The next due time is set before the event goes out, since the handler may kill this timer
    // and erase its entry.
    next->second.due += next->second.interval;
    UserTimer(next->first);
  }
  now_ = until;
}

void Headless::ClearRecords() {
  boxes_.clear();
  drawings_.clear();
  modals_.clear();
  fileOpens_.clear();
  helpShown_.clear();
  beeps_ = 0;
  pumps_ = 0;
}

void Headless::Unrealize(WindowState& w) {
  if (captured_ == w.id) captured_ = kNoWindow;
}

void Headless::RunModal(WindowState& w) {
  const Window id = w.id;
  const int resource = w.res.id;
  modals_.push_back(resource);
  auto it = scripts_.find(resource);
  if (it != scripts_.end() && !it->second.empty()) {
    // The script leaves the queue before it runs, so a dialog of the same resource opened inside
    // it takes the next one.
    auto script = std::move(it->second.front());
    it->second.pop_front();
    script(id);
  }
  // The handler may ignore the close, so a window still there is destroyed; w is not used after
  // the script, which may have ended it.
  if (WinExists(id)) UserClose(id);
  if (WinExists(id)) WinDestroy(id);
}

void Headless::TimerStart(int timer, int intervalMs) { timers_[timer] = TimerDue{intervalMs, now_ + intervalMs}; }

int Headless::Box(BoxKind kind, const std::string& caption, const std::string& text,
                  const std::vector<std::string>& buttons) {
  int answer = 0;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  if (answer == kReturnAnswer) answer = 0;
  // Escape takes the last button: index 2 of three.
  if (answer == kEscapeAnswer) answer = static_cast<int>(buttons.size()) - 1;
  boxes_.push_back(BoxRecord{kind, caption, text, buttons, answer});
  return answer;
}

std::optional<FileChoice> Headless::FileSave(const std::string& prompt, const std::string& directory,
                                             const std::string& name, const std::vector<FileFilter>& filters) {
  fileOpens_.push_back(FileOpenRecord{prompt, directory, name, filters, true});
  if (fileAnswers_.empty()) return std::nullopt;
  auto answer = std::move(fileAnswers_.front());
  fileAnswers_.pop_front();
  return answer;
}

void Headless::Wake() {
  std::lock_guard lock(wakeMutex_);
  ++wakes_;
  woken_.notify_all();
}

int Headless::DeliverPostedWaiting(int timeoutMs) {
  int n = DeliverPosted();
  if (n > 0) return n;
  {
    std::unique_lock lock(wakeMutex_);
    // Comparing counts makes the wait ignore spurious wakeups.
    const std::uint64_t seen = wakes_;
    woken_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return wakes_ != seen; });
  }
  // Delivered with the mutex released, as Wake needs it too.
  return DeliverPosted();
}

std::optional<FileChoice> Headless::FileOpen(const std::string& prompt, const std::string& directory,
                                             const std::string& name, const std::vector<FileFilter>& filters) {
  fileOpens_.push_back(FileOpenRecord{prompt, directory, name, filters});
  if (fileAnswers_.empty()) return std::nullopt;
  auto answer = std::move(fileAnswers_.front());
  fileAnswers_.pop_front();
  return answer;
}

Headless& InstallHeadless() {
  KitReset();
  auto h = std::make_unique<Headless>();
  // The reference stays good after the move, which hands over ownership but leaves the object in
  // place.
  Headless& ref = *h;
  SetBackend(std::move(h));
  return ref;
}

}  // namespace kit
