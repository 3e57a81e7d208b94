// The transfer against real line printer daemon peers: the agent sends to CUPS' LPD server
// cups-lpd (started per connection by systemd-socket-activate, printing into a private
// scheduler's raw queue whose far end is a TCP sink), and CUPS' lpd backend sends a job to
// the receiver, which follows its framing and refuses it for its missing preview key.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "port/testing/loopback_port.h"
#include "port/testing/private_cupsd.h"
#include "preview/tests/agent_program.h"
#include "preview/tests/receiver_peer.h"

namespace preview {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCupsLpd = "/usr/lib/cups/daemon/cups-lpd";
constexpr const char* kLpdBackend = "/usr/lib/cups/backend/lpd";

class PreviewLpd : public testing::AgentProgramTest {};

TEST_F(PreviewLpd, AgentPrintsThroughCupsLpd) {
  ASSERT_TRUE(fs::exists(kCupsLpd)) << "Debian package cups";
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  port::TcpSink sink;
  ASSERT_TRUE(cupsd.AddRawQueue("q", sink.port())) << cupsd.error();
  const int lpdPort = loopback::FreePort();
  int error = 0;
  auto activator = port::Process::Spawn({"systemd-socket-activate", "--accept", "--inetd", "-l",
                                         "127.0.0.1:" + std::to_string(lpdPort), "-E", "CUPS_SERVER=" + cupsd.socket(),
                                         // cups-lpd spools each job into $TMPDIR and leaves the files there.
                                         "-E", "TMPDIR=" + dir_.string(), kCupsLpd},
                                        error);
  ASSERT_TRUE(activator) << error;
  struct Stop {
    port::Process& p;
    ~Stop() {
      ::kill(p.pid(), SIGTERM);
      p.Wait(5000);
    }
  } stop{*activator};
  // A probe connection would start a server: the activator's socket is looked for in the
  // kernel's table of listening sockets (its descriptor exists before it listens).
  for (int i = 0; i < 200 && !loopback::Listening(lpdPort); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string body = "%!PS-Adobe-3.0\n% preview through lpd\nshowpage\n" + std::string(20000, '%') + "\n";
  const std::string file = Write("job.ps", body);
  EXPECT_EQ(RunAgent({"-host=127.0.0.1", "-port=" + std::to_string(lpdPort), "-user=q", "-file=" + file}), 0) << Log();
  EXPECT_EQ(Response(), "^field status\n0\n^field message\n[1001]Preview file sent\n");
  auto printed = sink.WaitForJobs(1, 60000);
  ASSERT_TRUE(printed) << cupsd.ErrorLog();
  EXPECT_EQ(*printed, body);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(PreviewLpd, LpdBackendJobIsRefusedWithoutTheKey) {
  ASSERT_TRUE(fs::exists(kLpdBackend)) << "Debian package cups";
  fs::create_directories(dir_ / "work");
  testing::ReceiverPeer peer(ReceiverSettings{testing::kTestKey, Path("work"), true, 1 << 20});
  const std::string file = Write("job.txt", "hello\n");
  int error = 0;
  auto backend = port::Process::Spawn({kLpdBackend, "7", "bob", "title", "1", "", file}, error, -1,
                                      {"DEVICE_URI=lpd://127.0.0.1:" + std::to_string(peer.port()) + "/q?reserve=none"});
  ASSERT_TRUE(backend) << error;
  EXPECT_FALSE(peer.Result());
  // Refused, the backend tries the job again and again, as for a printer that is busy.
  ::kill(backend->pid(), SIGKILL);
  backend->Wait(5000);
  // Its receive-job command and control file were read as framed; the refusal is the only
  // thing said, and the file has no K line to log.
  const auto reports = peer.reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].error, 0);
  EXPECT_EQ(reports[0].text, kTextSecurityKey);
  EXPECT_TRUE(peer.logs().empty());
  EXPECT_TRUE(fs::is_empty(dir_ / "work"));
}

}  // namespace
}  // namespace preview
