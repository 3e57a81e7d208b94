#include "port/service_notify.h"

#include <cerrno>
#include <cstdlib>

#include "port/datagram.h"

namespace port {

namespace {

// A manager that does not read its socket for this long has more trouble than a lost state.
constexpr int kNotifyWaitMs = 1000;

const char* NotifySocket() {
  const char* s = std::getenv("NOTIFY_SOCKET");
  return s && *s ? s : nullptr;
}

}  // namespace

bool UnderServiceManager() { return NotifySocket() != nullptr; }

bool ServiceNotify(std::string_view state) {
  const char* socket = NotifySocket();
  if (!socket) {
    errno = ENOENT;
    return false;
  }
  return SendDatagram(socket, state, kNotifyWaitMs);
}

}  // namespace port
