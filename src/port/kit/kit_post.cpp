// Events posted from other threads: a queue under a lock, emptied on the window thread.
#include <deque>
#include <mutex>

#include "port/kit/backend.h"

namespace kit {

namespace {

struct Posted {
  Window window;
  Event event;
};

struct PostQueue {
  std::mutex mutex;
  std::deque<Posted> events;
  Backend* backend = nullptr;  // the backend to wake, set on the window thread
};

PostQueue& Q() {
  static PostQueue q;
  return q;
}

}  // namespace

void PostEvent(Window w, const Event& e) {
  PostQueue& q = Q();
  Backend* wake = nullptr;
  {
    std::lock_guard lock(q.mutex);
    Event posted = e;
    posted.type = Ev::kPosted;
    q.events.push_back(Posted{w, posted});
    wake = q.backend;
  }
  if (wake) wake->Wake();
}

int DeliverPosted() {
  PostQueue& q = Q();
  {
    std::lock_guard lock(q.mutex);
    q.backend = CurrentBackend();
  }
  int delivered = 0;
  for (;;) {
    Posted next;
    {
      std::lock_guard lock(q.mutex);
      if (q.events.empty()) break;
      next = q.events.front();
      q.events.pop_front();
    }
    SendEvent(next.window, next.event);
    ++delivered;
  }
  return delivered;
}

// Called by SetBackend and KitReset on the window thread: the backend that posts wake.
void SetPostBackend(Backend* backend) {
  PostQueue& q = Q();
  std::lock_guard lock(q.mutex);
  q.backend = backend;
  if (!backend) q.events.clear();
}

}  // namespace kit
