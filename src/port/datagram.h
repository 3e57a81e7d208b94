// One datagram to a local (Unix domain) datagram socket: the service manager's notify
// socket and the syslog socket take their messages so. An address is a socket file's
// absolute path, or "@name" for the abstract socket "name".
#pragma once

#include <string_view>

namespace port {

// Sends data as one datagram, waiting at most waitMs while the receiver's queue is full.
// False, with errno saying why: EINVAL or ENAMETOOLONG for an address that names no
// socket, EAFNOSUPPORT for one of another family ("vsock:..."), EAGAIN when the receiver
// did not take it in time, else the connect's or send's reason.
bool SendDatagram(std::string_view address, std::string_view data, int waitMs);

}  // namespace port
