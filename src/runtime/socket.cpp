// The socket calls: thin, so that the only thing between a caller and the system's
// sockets is the platform layer.
#include "runtime/socket.h"

#include <bit>

#include "port/net_socket.h"

bool SockInit() { return true; }

int SockSocket(int af, int type, int protocol) { return port::NetSocket(af, type, protocol); }

int SockConnect(int socket, const void* address, int length) { return port::NetConnect(socket, address, length); }

// The size passed is that of the whole structure, 16 bytes, which the header's static_assert holds
// to the system's layout. Port and address must already be in network byte order, since nothing is
// converted here.
int SockConnect(int socket, const SockAddrIn& address) {
  return port::NetConnect(socket, &address, static_cast<int>(sizeof address));
}

int SockClose(int socket) { return port::NetClose(socket); }

int SockRecv(int socket, char* buffer, int length, int flags) { return port::NetRecv(socket, buffer, length, flags); }

int SockSend(int socket, const char* buffer, int length, int flags) {
  return port::NetSend(socket, buffer, length, flags);
}

int SockSendTo(int socket, const char* buffer, int length, int flags, const SockAddrIn& address) {
  return port::NetSendTo(socket, buffer, length, flags, &address, sizeof address);
}

std::optional<std::uint16_t> SockServicePort(const std::string& name) { return port::NetServicePort(name); }

// Swaps the two bytes on a little-endian machine only: port 80 is 0x0050 and becomes 0x5000. The
// shift works on a promoted int, so the cast is needed to drop the bits above 16: 0x1234 gives
// 0x123412, cut to 0x3412.
std::uint16_t SockHtons(std::uint16_t value) {
  if constexpr (std::endian::native == std::endian::little)
    return static_cast<std::uint16_t>((value >> 8) | (value << 8));
  return value;
}

int SockGetHostName(char* buffer, int length) { return port::NetGetHostName(buffer, length); }

std::optional<SockHostEntry> SockResolveHost(const std::string& name) {
  auto host = port::NetResolveV4(name);
  if (!host) return std::nullopt;
  // The lookup's result is local to this call, so its name and address list are moved out, not
  // copied.
  return SockHostEntry{std::move(host->name), std::move(host->addresses)};
}
