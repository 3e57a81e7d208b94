// Local stream sockets: connecting (also before the listener is there), reading and
// writing with time limits, and how names are taken over or refused.
#include "port/local_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

class LocalSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvsock-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(LocalSocketTest, RoundTrip) {
  int error = 0;
  auto listener = port::LocalListener::Listen(Path("Vorlane/S.DIR/task"), error);
  ASSERT_TRUE(listener) << error;
  EXPECT_EQ(std::filesystem::status(Path("Vorlane/S.DIR")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  auto client = port::LocalSocket::Connect(Path("Vorlane/S.DIR/task"), 1000, error);
  ASSERT_TRUE(client) << error;
  auto server = listener->Accept(1000, error);
  ASSERT_TRUE(server) << error;
  EXPECT_TRUE(client->PeerIsSameUser());
  EXPECT_TRUE(server->PeerIsSameUser());

  const std::string text("command line\0", 13);
  ASSERT_TRUE(client->Write(text, 1000, error)) << error;
  std::string got;
  char buf[64];
  while (got.size() < text.size()) {
    long n = server->Read(buf, sizeof buf, 1000, error);
    ASSERT_GT(n, 0) << error;
    got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, text);

  // Nothing more: the read times out; then the peer closes: 0.
  EXPECT_EQ(server->Read(buf, sizeof buf, 20, error), -1);
  EXPECT_EQ(error, ETIMEDOUT);
  client.reset();
  EXPECT_EQ(server->Read(buf, sizeof buf, 1000, error), 0);
  // Writing to a closed peer fails without a signal.
  EXPECT_FALSE(server->Write("x", 1000, error));
  EXPECT_EQ(error, EPIPE);
}

TEST_F(LocalSocketTest, ConnectWaitsForTheListener) {
  int error = 0;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(port::LocalSocket::Connect(Path("nobody"), 50, error));
  EXPECT_EQ(error, ETIMEDOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));

  std::optional<port::LocalListener> late;
  std::thread starter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int e = 0;
    if (auto l = port::LocalListener::Listen(Path("late"), e)) late.emplace(std::move(*l));
  });
  auto client = port::LocalSocket::Connect(Path("late"), 5000, error);
  starter.join();
  ASSERT_TRUE(late);
  EXPECT_TRUE(client) << error;
  EXPECT_TRUE(late->Accept(1000, error)) << error;
}

TEST_F(LocalSocketTest, Names) {
  // A socket file whose listener has gone without removing it.
  {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, Path("stale").c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(fd);
  }
  std::ofstream(Path("plain")) << "x";
  int error = 0;
  auto busy = port::LocalListener::Listen(Path("busy"), error);
  ASSERT_TRUE(busy) << error;

  struct {
    std::string path;
    bool ok;
    int error;
  } const cases[] = {
      {Path("stale"), true, 0},
      {Path("busy"), false, EADDRINUSE},
      {Path("plain"), false, EADDRINUSE},
      {Path(std::string(120, 'n')), false, ENAMETOOLONG},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto l = port::LocalListener::Listen(cases[i].path, error);
    EXPECT_EQ(l.has_value(), cases[i].ok) << "case " << i;
    EXPECT_EQ(error, cases[i].error) << "case " << i;
  }
  EXPECT_FALSE(port::LocalSocket::Connect(Path(std::string(120, 'n')), 1000, error));
  EXPECT_EQ(error, ENAMETOOLONG);
  // The listener's name goes with it.
  busy.reset();
  EXPECT_FALSE(std::filesystem::exists(Path("busy")));
}

}  // namespace
