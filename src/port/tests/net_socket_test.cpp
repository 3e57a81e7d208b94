// TCP sockets over loopback (IPv4 and IPv6) and IPv4 name resolution that needs no
// name server (addresses and /etc/hosts only).
#include "port/net_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

// Client and server ends both live in this one thread. That works because the kernel completes a
// connection into the listener's backlog, so the connect returns before Accept is called.
TEST(NetSocket, LoopbackRoundTrip) {
  struct {
    const char* address;
    int family;
  } const cases[] = {{"127.0.0.1", AF_INET}, {"::1", AF_INET6}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    int error = 0;
    auto listener = port::NetListener::Listen(cases[i].address, 0, error);
    // Only a missing IPv6 loopback skips the case; any other failure to listen still fails the
    // test below.
    if (!listener && cases[i].family == AF_INET6 && error == EADDRNOTAVAIL) {
      std::printf("case %zu: no IPv6 loopback here\n", i);
      continue;
    }
    ASSERT_TRUE(listener) << "case " << i << " error " << error;
    // Port 0 asks the system for a free port, so port() has to report the one really bound, which
    // the client address below uses.
    ASSERT_GT(listener->port(), 0) << "case " << i;

    sockaddr_storage ss{};
    socklen_t len;
    if (cases[i].family == AF_INET) {
      auto* a = reinterpret_cast<sockaddr_in*>(&ss);
      a->sin_family = AF_INET;
      a->sin_port = htons(static_cast<uint16_t>(listener->port()));
      inet_pton(AF_INET, cases[i].address, &a->sin_addr);
      len = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
      a->sin6_family = AF_INET6;
      a->sin6_port = htons(static_cast<uint16_t>(listener->port()));
      inet_pton(AF_INET6, cases[i].address, &a->sin6_addr);
      len = sizeof *a;
    }
    int client = port::NetSocket(cases[i].family, SOCK_STREAM, 0);
    ASSERT_GE(client, 0) << "case " << i;
    ASSERT_EQ(port::NetConnect(client, &ss, static_cast<int>(len)), 0) << "case " << i;
    int server = listener->Accept(2000, error);
    ASSERT_GE(server, 0) << "case " << i << " error " << error;

    EXPECT_EQ(port::NetSend(client, "ping", 4, 0), 4) << "case " << i;
    char buf[8] = {};
    // Four bytes into a zeroed buffer of eight leave a terminator behind them, which the string
    // comparison needs.
    EXPECT_EQ(port::NetRecv(server, buf, sizeof buf, 0), 4) << "case " << i;
    EXPECT_STREQ(buf, "ping") << "case " << i;
    EXPECT_EQ(port::NetClose(client), 0) << "case " << i;
    // A result of 0 is the end of the stream after the client's close, distinct from -1 for an
    // error.
    EXPECT_EQ(port::NetRecv(server, buf, sizeof buf, 0), 0) << "case " << i;
    // The peer is gone: sending fails sooner or later, never with a signal.
    int rc = 0;
    // The first send may still succeed, since the kernel merely queues the byte; the peer's reset
    // then makes a later one fail. The loop stops at the first negative result.
    for (int k = 0; k < 10 && rc >= 0; ++k) rc = port::NetSend(server, "x", 1, 0);
    EXPECT_EQ(rc, -1) << "case " << i;
    EXPECT_EQ(port::NetClose(server), 0) << "case " << i;
  }
}

TEST(NetSocket, ListenerRefusesAndTimesOut) {
  int error = 0;
  EXPECT_FALSE(port::NetListener::Listen("not-an-address", 0, error));
  EXPECT_EQ(error, EINVAL);
  // 70000 exceeds 65535; cut to 16 bits it would pass as port 4464.
  EXPECT_FALSE(port::NetListener::Listen("127.0.0.1", 70000, error));
  EXPECT_EQ(error, EINVAL);
  auto l = port::NetListener::Listen("127.0.0.1", 0, error);
  ASSERT_TRUE(l) << error;
  // Nobody connects, so the 20 ms run out.
  EXPECT_EQ(l->Accept(20, error), -1);
  EXPECT_EQ(error, ETIMEDOUT);
}

TEST(NetSocket, ResolveV4) {
  struct {
    const char* name;
    bool found;
    std::array<std::uint8_t, 4> first;
  } const cases[] = {
      {"127.0.0.1", true, {127, 0, 0, 1}},
      {"192.0.2.77", true, {192, 0, 2, 77}},  // a documentation address nobody knows
      {"localhost", true, {127, 0, 0, 1}},    // from /etc/hosts
      {"", false, {}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto host = port::NetResolveV4(cases[i].name);
    ASSERT_EQ(host.has_value(), cases[i].found) << "case " << i;
    if (!host) continue;
    ASSERT_FALSE(host->addresses.empty()) << "case " << i;
    EXPECT_EQ(host->addresses[0], cases[i].first) << "case " << i;
    EXPECT_FALSE(host->name.empty()) << "case " << i;
  }
}

TEST(NetSocket, HostName) {
  char name[256];
  ASSERT_EQ(port::NetGetHostName(name, sizeof name), 0);
  EXPECT_GT(std::strlen(name), 0u);
  // One byte holds just the terminator, so a name that is not empty cannot fit and the call must
  // fail, not shorten it.
  char tiny[1];
  EXPECT_EQ(port::NetGetHostName(tiny, sizeof tiny), -1);
  EXPECT_EQ(port::NetGetHostName(nullptr, 10), -1);
}

}  // namespace
