// Local and remote starts of an instance's programs: the flags from Node and RemoteAccess,
// the datagrams as socat receives them, and a local start of a program from ExePath.
#include "qvserver/qvcntrl/remote_control.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "port/process.h"
#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/tests/console_fixture.h"

namespace {

// A UDP socket bound to 127.0.0.1:port (0: a free one), closed with the object.
struct UdpBound {
  explicit UdpBound(int wanted) {
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(wanted));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // With a wanted port of 0 the system picks one, and getsockname reads it back. If a step
    // fails, fd stays -1 and port 0, which is how callers see that the port could not be had.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      if (fd >= 0) ::close(fd);
      fd = -1;
      return;
    }
    port = ntohs(a.sin_port);
  }
  ~UdpBound() {
    if (fd >= 0) ::close(fd);
  }
  // Waits at most 5 seconds. A timeout or an error gives "(nothing)", so a missing datagram fails
  // the comparison and does not hang the test.
  std::string Receive() const {
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[256];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    return n < 0 ? std::string("(nothing)") : std::string(buf, static_cast<std::size_t>(n));
  }
  int fd = -1;
  int port = 0;
};

// Checks first and sleeps afterwards, up to 500 times 10 ms, so it gives up after about 5 seconds
// plus the time the checks take.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class RemoteControlTest : public ConsoleTest {
 protected:
  // install.ini naming the local node "here" and the instance "inst@x" with these
  // [Vorlane] lines in its INI.
  void Instance(const std::string& vorlane, const std::string& localNode = "here") {
    // "bad/name" leads to the same INI as "inst@x", so when it is refused the cause is the name
    // and not a missing entry.
    Write("install.ini", "[Vorlane]\nNode=" + localNode + "\n[Configuration]\ninst@x=" + Path("inst.ini") + "\nbad/name=" +
                             Path("inst.ini") + "\n");
    // The file was written behind the reader's back, so the reader has to drop its copy; otherwise
    // a later call in the same test could see the earlier node.
    ProfileUnload(Path("install.ini").c_str());
    WriteInstanceIni("inst.ini", "Instance", "", vorlane);
  }
  // The datagram socat received when run sends it, byte for byte.
  std::string ReceivedBySocat(const std::function<int()>& run, int& result) {
    int port = 0;
    {
      // The probe only finds a free port number. It must be closed at the end of this block, or
      // socat could not bind the port.
      UdpBound probe(0);
      port = probe.port;
    }
    WriteIni("RemotePort=" + std::to_string(port));
    const std::string out = Path("datagram.out");
    int error = 0;
    // UDP4-RECVFROM without fork takes a single datagram and then ends, which is what lets the
    // wait below return. CREATE empties the output file, so nothing is left in it from the case
    // before.
    auto socat = port::Process::Spawn({"socat", "-u", "UDP4-RECVFROM:" + std::to_string(port) + ",bind=127.0.0.1",
                                       "CREATE:" + out},
                                      error);
    EXPECT_TRUE(socat) << error;
    if (!socat) return {};
    // socat listens once its port can no longer be bound.
    EXPECT_TRUE(WaitFor([&] { return UdpBound(port).fd < 0; }));
    // Sent any sooner, the datagram would be lost, as UDP does not repeat it.
    result = run();
    // Once socat has ended, the output file is complete and can be read.
    EXPECT_TRUE(socat->Wait(5000));
    return Read(out);
  }
};

// Node is compared without regard to case, and a missing one means this machine. Only a full "yes"
// in any case turns remote access on; "y", an empty value and stray bytes leave it off. On another
// node without access, no start is possible.
TEST_F(RemoteControlTest, FlagsFollowNodeAndRemoteAccess) {
  struct {
    const char* vorlane;
    int flags;
  } const cases[] = {
      {"", kRemoteMayStart},
      {"Node=HERE\n", kRemoteMayStart},
      {"Node=elsewhere\n", kRemoteOtherNode},
      {"Node=elsewhere\nRemoteAccess=YES\n", kRemoteOtherNode | kRemoteAccessOn | kRemoteMaySend | kRemoteMayStart},
      {"RemoteAccess=yes\n", kRemoteAccessOn | kRemoteMaySend | kRemoteMayStart},
      {"RemoteAccess=y\n", kRemoteMayStart},
      {"RemoteAccess=\n", kRemoteMayStart},
      {"RemoteAccess=\x01\xfe\n", kRemoteMayStart},
  };
  for (const auto& c : cases) {
    Instance(c.vorlane);
    // The whole set of flags is compared, so a flag too many fails as well as one too few.
    EXPECT_EQ(GetRemoteFlags("inst@x"), c.flags) << c.vorlane;
  }
  // An instance the install INI does not list is on this machine, without remote access.
  EXPECT_EQ(GetRemoteFlags("unknown"), kRemoteMayStart);
}

TEST_F(RemoteControlTest, DatagramsAsTheServiceReceivesThem) {
  struct {
    const char* what;
    std::function<int()> run;
    const char* node;
    const char* datagram;
  } const cases[] = {
      {"server, dotted node", [] { return RemoteStartServer("inst@x"); }, "127.0.0.1", "^start inst\r\n"},
      {"e-mail agent, node by name", [] { return RemoteStartEmailAgent("inst@x"); }, "localhost", "^start inst qvemio\r\n"},
      {"kick, no node: loopback", [] { return RemoteKick("inst@x"); }, "", "^kick inst\r\n"},
  };
  for (const auto& c : cases) {
    // The node is also given as the local one, so the instance belongs to this machine. The
    // datagram goes out all the same because RemoteAccess is on. In the expected text the name is
    // cut at the '@': "inst@x" is sent as "inst".
    Instance(std::string("RemoteAccess=Yes\nNode=") + c.node + "\n", c.node);
    int result = 1;
    EXPECT_EQ(ReceivedBySocat(c.run, result), c.datagram) << c.what;
    EXPECT_EQ(result, kRemoteOk) << c.what;
  }
}

// kRemoteNotAllowed stands for what the INI or the name forbids, kRemoteNoHost for a node that
// gives no address of a single host. Names under .invalid are reserved never to resolve, so that
// row does not depend on the network.
TEST_F(RemoteControlTest, StartsThatAreRefused) {
  struct {
    const char* what;
    const char* vorlane;
    const char* instance;
    int result;
  } const cases[] = {
      {"other node without remote access", "Node=elsewhere\n", "inst@x", kRemoteNotAllowed},
      {"a name with a separator", "RemoteAccess=yes\n", "bad/name", kRemoteNotAllowed},
      {"a broadcast node", "RemoteAccess=yes\nNode=255.255.255.255\n", "inst@x", kRemoteNoHost},
      {"a multicast node", "RemoteAccess=yes\nNode=224.0.0.1\n", "inst@x", kRemoteNoHost},
      {"a node nobody knows", "RemoteAccess=yes\nNode=no-such-host.invalid\n", "inst@x", kRemoteNoHost},
      {"a dotted node that is none", "RemoteAccess=yes\nNode=1.2.3\x01\n", "inst@x", kRemoteNoHost},
  };
  for (const auto& c : cases) {
    Instance(c.vorlane);
    EXPECT_EQ(RemoteStartServer(c.instance), c.result) << c.what;
  }
  // A kick for an instance that takes no datagrams sends nothing.
  Instance("Node=elsewhere\n");
  // With this INI a start gives kRemoteNotAllowed, but a kick counts having nothing to send as
  // success.
  EXPECT_EQ(RemoteKick("inst@x"), kRemoteOk);
}

TEST_F(RemoteControlTest, DefaultPortWithoutAServicesEntry) {
  // Bound before the start, so the system queues the datagram until Receive asks for it.
  UdpBound receiver(1706);
  if (receiver.fd < 0) GTEST_SKIP() << "port 1706 is in use here";
  // No RemotePort is set in this test, so the sender has to fall back on its default port.
  Instance("RemoteAccess=yes\nNode=127.0.0.1\n");
  EXPECT_EQ(RemoteStartServer("inst@x"), kRemoteOk);
  EXPECT_EQ(receiver.Receive(), "^start inst\r\n");
}

TEST_F(RemoteControlTest, LocalStartRunsTheProgramFromExePath) {
  // The programs note their arguments one a line; the INI paths hold blanks.
  const std::string args = Path("args.txt");
  for (const char* program : {"bin/qvserver", "bin/qvemio"}) {
    // The stub writes its own path and then each argument on a line of its own. An INI path split
    // at its blank would show up as an extra line.
    Write(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > " + args + "\n");
    std::filesystem::permissions(Path(program), std::filesystem::perms::owner_all);
  }
  Write("install.ini", "[Configuration]\ninst=" + Path("my inst.ini") + "\n");
  ProfileUnload(Path("install.ini").c_str());
  // The two programs get different files: the server the instance's INI, the e-mail agent the one
  // named by IniFileName in [qvemio].
  Write("my inst.ini", "[Paths]\nExePath=" + Path("bin") + "\n[qvemio]\nIniFileName=" + Path("agent dir/qvemio.ini") + "\n");
  struct {
    std::function<int()> run;
    std::string want;
  } const cases[] = {
      {[] { return RemoteStartServer("inst"); }, Path("bin/qvserver") + "\n-aii" + Path("my inst.ini") + "\n"},
      {[] { return RemoteStartEmailAgent("inst"); }, Path("bin/qvemio") + "\n-aii" + Path("agent dir/qvemio.ini") + "\n"},
  };
  for (const auto& c : cases) {
    // Removes the last program's note, so that it cannot be taken for this one's.
    std::filesystem::remove(args);
    EXPECT_EQ(c.run(), kRemoteOk);
    // The start does not wait for the program, so its note is polled for; comparing the whole text
    // also passes over a half-written one.
    EXPECT_TRUE(WaitFor([&] { return Read(args) == c.want; })) << Read(args);
  }
  // A program that is not there is a failed local start.
  std::filesystem::remove(Path("bin/qvserver"));
  EXPECT_EQ(RemoteStartServer("inst"), kRemoteLocalFailed);
}

}  // namespace
