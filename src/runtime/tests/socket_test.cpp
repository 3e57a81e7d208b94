// The socket calls over loopback: a TCP exchange with a listener of the platform layer,
// the failure values, and host resolution that needs no name server.
#include "runtime/socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "port/net_socket.h"

namespace {

// Takes the port in host byte order and swaps it here, so callers pass plain numbers; a port that
// is already in network order must be converted back first.
SockAddrIn Loopback(int port) {
  SockAddrIn a;
  a.port = SockHtons(static_cast<std::uint16_t>(port));
  a.address = {127, 0, 0, 1};
  return a;
}

TEST(Sock, TcpExchangeOverLoopback) {
  ASSERT_TRUE(SockInit());
  int error = 0;
  // Port 0 lets the system pick a free port, so the test can't collide with one in use;
  // listener->port() tells which it was.
  auto listener = port::NetListener::Listen("127.0.0.1", 0, error);
  ASSERT_TRUE(listener) << error;

  int s = SockSocket(kSockAfInet, kSockStream, 0);
  ASSERT_GE(s, 0);
  // The kernel completes the connection into the listener's queue, so connecting before Accept
  // works on a single thread.
  ASSERT_EQ(SockConnect(s, Loopback(listener->port())), 0);
  int peer = listener->Accept(2000, error);
  ASSERT_GE(peer, 0) << error;

  const char request[] = "GET / HTTP/1.0\r\n\r\n";
  EXPECT_EQ(SockSend(s, request, static_cast<int>(std::strlen(request)), 0), static_cast<int>(std::strlen(request)));
  char buf[64] = {};
  // Reading at most 63 bytes leaves the last zero of buf in place, which EXPECT_STREQ needs as
  // terminator; the request itself is 18 bytes.
  EXPECT_EQ(SockRecv(peer, buf, sizeof buf - 1, 0), static_cast<int>(std::strlen(request)));
  EXPECT_STREQ(buf, request);
  EXPECT_EQ(SockSend(peer, "ok", 2, 0), 2);
  EXPECT_EQ(SockRecv(s, buf, sizeof buf, 0), 2);
  EXPECT_EQ(SockClose(peer), 0);
  EXPECT_EQ(SockRecv(s, buf, sizeof buf, 0), 0);  // the peer closed
  EXPECT_EQ(SockClose(s), 0);
}

TEST(Sock, FailureValues) {
  // A port nobody listens on: take a free one and let it go again.
  int port = 0;
  {
    int error = 0;
    auto l = port::NetListener::Listen("127.0.0.1", 0, error);
    ASSERT_TRUE(l) << error;
    port = l->port();
  }
  int s = SockSocket(kSockAfInet, kSockStream, 0);
  ASSERT_GE(s, 0);
  EXPECT_EQ(SockConnect(s, Loopback(port)), -1);
  EXPECT_EQ(SockConnect(s, nullptr, 16), -1);
  EXPECT_EQ(SockClose(s), 0);

  char buf[4];
  // The calls run while the array is initialised, so the loop below only compares stored results.
  // The negative-length row passes descriptor 0, not -1, so that the length is the bad argument.
  struct {
    const char* what;
    int result;
  } const cases[] = {
      {"socket of an unknown family", SockSocket(12345, kSockStream, 0)},
      {"close of no socket", SockClose(-1)},
      {"recv on no socket", SockRecv(-1, buf, sizeof buf, 0)},
      {"send on no socket", SockSend(-1, "x", 1, 0)},
      {"send of a negative length", SockSend(0, "x", -1, 0)},
      {"host name into no room", SockGetHostName(buf, 0)},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].result, -1) << "case " << i << ": " << cases[i].what;

  int udp = SockSocket(kSockAfInet, kSockDgram, 17);
  EXPECT_GE(udp, 0);
  EXPECT_EQ(SockClose(udp), 0);
}

TEST(Sock, HtonsAndHostName) {
  std::uint16_t n = SockHtons(0x1234);
  unsigned char bytes[2];
  // Copying the bytes out checks their order in memory, so the test holds on any host; on a
  // little-endian one n reads as 0x3412.
  std::memcpy(bytes, &n, 2);
  EXPECT_EQ(bytes[0], 0x12);  // network order: high byte first
  EXPECT_EQ(bytes[1], 0x34);
  char name[256];
  ASSERT_EQ(SockGetHostName(name, sizeof name), 0);
  EXPECT_GT(std::strlen(name), 0u);
}

TEST(Sock, ResolveHost) {
  struct {
    const char* name;
    bool found;
    std::array<std::uint8_t, 4> address;
  } const cases[] = {
      {"localhost", true, {127, 0, 0, 1}},
      {"127.0.0.1", true, {127, 0, 0, 1}},
      {"198.51.100.23", true, {198, 51, 100, 23}},  // a dotted address no name service knows
      {"", false, {}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto host = SockResolveHost(cases[i].name);
    // The assertion ends the test on a mismatch, so past it an empty result means the row expected
    // none, and its address is not compared.
    ASSERT_EQ(host.has_value(), cases[i].found) << "case " << i;
    if (!host) continue;
    ASSERT_FALSE(host->addresses.empty()) << "case " << i;
    EXPECT_EQ(host->addresses.front(), cases[i].address) << "case " << i;
  }
}

TEST(Sock, DatagramSentWhole) {
  // The receiving end is a bound UDP socket of the platform layer's own calls.
  int rx = SockSocket(kSockAfInet, kSockDgram, 17);
  ASSERT_GE(rx, 0);
  // Zero-initialising leaves sin_port 0, so bind picks a free port; getsockname then writes that
  // port back into bound for the sender.
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(rx, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
  socklen_t len = sizeof bound;
  ASSERT_EQ(::getsockname(rx, reinterpret_cast<sockaddr*>(&bound), &len), 0);

  int tx = SockSocket(kSockAfInet, kSockDgram, 17);
  ASSERT_GE(tx, 0);
  const char message[] = "^start inst\r\n";
  const int n = static_cast<int>(std::strlen(message));
  // sin_port is in network order and Loopback swaps again, hence the ntohs.
  EXPECT_EQ(SockSendTo(tx, message, n, 0, Loopback(ntohs(bound.sin_port))), n);
  char buf[64] = {};
  // A datagram arrives whole in one receive, so the count must be n, here 13; the zeroed rest of
  // buf terminates the text.
  EXPECT_EQ(SockRecv(rx, buf, sizeof buf, 0), n);
  EXPECT_STREQ(buf, message);
  EXPECT_EQ(SockSendTo(-1, message, n, 0, Loopback(1)), -1);
  EXPECT_EQ(SockClose(tx), 0);
  EXPECT_EQ(SockClose(rx), 0);
}

TEST(Sock, ServicePort) {
  // ssh is in every services database; the port comes in network order.
  auto ssh = SockServicePort("ssh");
  ASSERT_TRUE(ssh.has_value());
  // On a little-endian host 22 (0x0016) is held as 0x1600, so comparing with plain 22 would fail
  // there.
  EXPECT_EQ(*ssh, SockHtons(22));
  EXPECT_FALSE(SockServicePort("no-such-service-here").has_value());
  EXPECT_FALSE(SockServicePort("").has_value());
}

}  // namespace
