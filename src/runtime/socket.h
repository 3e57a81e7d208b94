// The socket calls of the programs: every TCP or UDP socket of the suite is opened, used
// and closed through these functions, so that network access sits in one place.
//
// On this system the socket functions are part of the C library, always there: nothing is
// loaded, started or cleaned up. SockInit is kept because callers check that the sockets
// layer is ready before they use it. Each call gives the socket interface's own failure
// value, so callers need only the ordinary checks:
//
//   call              failure value
//   SockSocket        -1
//   SockConnect       -1
//   SockClose         -1
//   SockRecv          -1
//   SockSend          -1
//   SockSendTo        -1
//   SockServicePort   nothing
//   SockGetHostName   -1
//   SockResolveHost   nothing
//   SockInit          false
//
// Numbers are those of the socket interface: address family 2 (IPv4), socket types 1
// (stream) and 2 (datagram), protocols 6 (TCP) and 17 (UDP).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kSockAfInet = 2;
inline constexpr int kSockStream = 1;
inline constexpr int kSockDgram = 2;

// An IPv4 socket address as the socket interface lays it out (16 bytes); port and address
// in network byte order.
struct SockAddrIn {
  std::uint16_t family = kSockAfInet;
  std::uint16_t port = 0;
  std::array<std::uint8_t, 4> address{};
  std::array<std::uint8_t, 8> zero{};
};
static_assert(sizeof(SockAddrIn) == 16);

// A host: its name and its IPv4 addresses (address family 2, 4 bytes each, network order).
struct SockHostEntry {
  std::string name;
  std::vector<std::array<std::uint8_t, 4>> addresses;
};

// True when sockets can be used.
bool SockInit();

int SockSocket(int af, int type, int protocol);
int SockConnect(int socket, const void* address, int length);
int SockConnect(int socket, const SockAddrIn& address);
int SockClose(int socket);
int SockRecv(int socket, char* buffer, int length, int flags);
int SockSend(int socket, const char* buffer, int length, int flags);
int SockSendTo(int socket, const char* buffer, int length, int flags, const SockAddrIn& address);
// A service's port, in network byte order, as the services database gives it.
std::optional<std::uint16_t> SockServicePort(const std::string& name);
std::uint16_t SockHtons(std::uint16_t value);
int SockGetHostName(char* buffer, int length);

// The host entry of a name; a name that is a dotted address resolves to that address
// without any name service. Nothing when the name is unknown.
std::optional<SockHostEntry> SockResolveHost(const std::string& name);
