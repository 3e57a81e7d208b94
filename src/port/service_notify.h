// Telling the service manager how the service stands, as systemd's notify protocol does
// (no libsystemd): a state such as "READY=1", "STOPPING=1" or "STATUS=<text>" (several
// may be joined by LF) goes as one datagram to the Unix socket named by $NOTIFY_SOCKET:
//
//   $NOTIFY_SOCKET      socket
//   "/path/to/sock"     the socket file at that absolute path
//   "@name"             the abstract socket "name" (a NUL byte in front in the address)
//
// A process that the service manager did not start has no $NOTIFY_SOCKET: it runs in the
// console and sends nothing.
#pragma once

#include <string_view>

namespace port {

// True when $NOTIFY_SOCKET is set and not empty: a service manager started us and waits for
// our states.
bool UnderServiceManager();

// Sends the state as one datagram, waiting at most a second for a manager whose socket is
// full.
// False, with errno saying why, when $NOTIFY_SOCKET is unset or empty (ENOENT), names no
// usable socket (EINVAL, ENAMETOOLONG, EAFNOSUPPORT) or the datagram was not taken.
bool ServiceNotify(std::string_view state);

}  // namespace port
