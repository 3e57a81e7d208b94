// What a service tells the system: its states on the service manager's notify socket, its
// error records on the syslog socket, and its unit file. The sockets are ones the test
// binds; the unit is checked by systemd's own verifier.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "port/event_log.h"
#include "port/service_notify.h"
#include "port/service_unit.h"
#include "port/testing/datagram_sink.h"
#include "port/testing/run_program.h"
#include "port/testing/unit_verify.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a temporary directory for its sockets and unit files. The tests steer the code
// through three environment variables; TearDown clears them all, so a test that stops at a failed
// assertion does not send the next one to a socket or directory that is gone.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvsvc-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    unsetenv("NOTIFY_SOCKET");
    unsetenv("QV_SYSLOG_SOCKET");
    unsetenv("QV_UNIT_ROOT");
    fs::remove_all(dir_);
  }
  // Binds a sink and hands it to the caller, who must do this before anything is sent: a datagram
  // to an address nobody has bound is refused and not kept. The address is a file path or, with a
  // leading "@", an abstract name.
  port::DatagramSink Bind(const std::string& address) {
    std::string error;
    auto sink = port::DatagramSink::Bind(address, error);
    if (!sink) ADD_FAILURE() << error;
    return std::move(*sink);
  }
  fs::path dir_;
};

TEST_F(ServiceTest, StatesReachTheNotifySocket) {
  // The two address forms of NOTIFY_SOCKET: a socket file and an abstract name. An abstract name
  // does not live in the temporary directory, so the process id keeps test runs at the same time
  // apart.
  struct Case {
    std::string address;
  } cases[] = {
      {(dir_ / "notify").string()},
      {"@qvsvc-test-" + std::to_string(::getpid())},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    port::DatagramSink sink = Bind(cases[i].address);
    setenv("NOTIFY_SOCKET", cases[i].address.c_str(), 1);
    EXPECT_TRUE(port::UnderServiceManager()) << "case " << i;
    for (const char* state : {"READY=1", "STATUS=Polling the mailbox\nMAINPID=1", "STOPPING=1"}) {
      ASSERT_TRUE(port::ServiceNotify(state)) << "case " << i << ": " << std::strerror(errno);
      // Each state arrives as one datagram with its text unchanged; the second holds two
      // assignments, and the newline between them must not split it.
      EXPECT_EQ(sink.Receive(5000), state) << "case " << i;
    }
  }
}

TEST_F(ServiceTest, WithoutAManagerNothingIsSent) {
  struct Case {
    const char* socket;  // nullptr: unset
    int error;
  } cases[] = {
      {nullptr, ENOENT},
      {"", ENOENT},
      {"relative/notify", EINVAL},
      {"vsock:2:1234", EAFNOSUPPORT},
      {"/nonexistent-dir/notify", ENOENT},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].socket) {
      setenv("NOTIFY_SOCKET", cases[i].socket, 1);
    } else {
      unsetenv("NOTIFY_SOCKET");
    }
    // The question is just whether the variable is set and not empty, so a relative or vsock
    // address counts as a manager although sending to it fails. The pointer is tested first
    // because the first case has none.
    EXPECT_EQ(port::UnderServiceManager(), cases[i].socket && *cases[i].socket) << "case " << i;
    errno = 0;
    EXPECT_FALSE(port::ServiceNotify("READY=1")) << "case " << i;
    EXPECT_EQ(errno, cases[i].error) << "case " << i;
  }
  // 201 bytes do not fit the path field of a Unix socket address, which holds 108 on Linux. The
  // name has to be refused, since a shortened one would be a different socket.
  const std::string tooLong = "/" + std::string(200, 'n');
  setenv("NOTIFY_SOCKET", tooLong.c_str(), 1);
  EXPECT_FALSE(port::ServiceNotify("READY=1"));
  EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST_F(ServiceTest, OneReportIsOneSyslogRecord) {
  const std::string socket = (dir_ / "log").string();
  port::DatagramSink sink = Bind(socket);
  setenv("QV_SYSLOG_SOCKET", socket.c_str(), 1);
  EXPECT_EQ(port::SyslogSocketPath(), socket);
  const std::string pid = std::to_string(::getpid());
  // The number in front is facility times 8 plus severity, with 3 for daemons: an error is 3 * 8 +
  // 3 = 27, a warning (4) is 28 and an information (6) is 30. An empty text still makes a record,
  // which ends after the colon and blank.
  struct Case {
    port::SyslogSeverity severity;
    std::string text;
    std::string record;
  } cases[] = {
      {port::SyslogSeverity::kError, "Unable to open the inbox\nThe mail transport could not log on.",
       "<27>DiZAzadAvavovi[" + pid + "]: Unable to open the inbox\nThe mail transport could not log on."},
      {port::SyslogSeverity::kWarning, "one line", "<28>DiZAzadAvavovi[" + pid + "]: one line"},
      {port::SyslogSeverity::kInfo, "", "<30>DiZAzadAvavovi[" + pid + "]: "},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(port::SyslogSend("DiZAzadAvavovi", cases[i].severity, cases[i].text)) << "case " << i;
    EXPECT_EQ(sink.Receive(5000), cases[i].record) << "case " << i;
  }
  // The two lines went in one datagram: nothing else is waiting.
  EXPECT_EQ(sink.Receive(0), std::nullopt);
  // Without the override the path is the system's own socket. The test asks for the path and sends
  // nothing there.
  unsetenv("QV_SYSLOG_SOCKET");
  EXPECT_EQ(port::SyslogSocketPath(), "/dev/log");
}

TEST_F(ServiceTest, ALongRecordIsCutBetweenCharacters) {
  std::string text;
  while (text.size() < port::kSyslogMaxRecord + 10) text += "\xc3\xa9";  // "é"
  // The prefix holds the process id, whose number of digits varies, so the limit may fall either
  // between two characters or in the middle of one.
  const std::string record = port::SyslogRecord("x", port::SyslogSeverity::kError, "a" + text);
  ASSERT_LE(record.size(), port::kSyslogMaxRecord);
  // Each character has two bytes, so keeping the last one whole costs one byte at most: the record
  // is exactly at the limit or one below it.
  EXPECT_GE(record.size(), port::kSyslogMaxRecord - 1);
  // 0xa9 is the second byte of the character; a cut in the middle would leave 0xc3 at the end.
  EXPECT_EQ(record.back(), '\xa9') << "the last character is whole";
}

TEST_F(ServiceTest, ASyslogDaemonThatDoesNotReadHoldsNobodyForever) {
  const std::string socket = (dir_ / "log").string();
  port::DatagramSink sink = Bind(socket);
  setenv("QV_SYSLOG_SOCKET", socket.c_str(), 1);
  // The sink never reads: its queue fills, and then a send gives up.
  bool refused = false;
  // The bound makes the test end with a failure if sends were to go on succeeding; a full queue
  // stops the loop long before.
  for (int i = 0; i < 100000 && !refused; ++i) {
    errno = 0;
    refused = !port::SyslogSend("DiZAzadAvavovi", port::SyslogSeverity::kError, std::string(4000, 'x'));
  }
  EXPECT_TRUE(refused);
  // A full queue is reported as EAGAIN, so a service that logs an error is not held up by a daemon
  // that has stopped reading.
  EXPECT_EQ(errno, EAGAIN);
  // Nobody listening at all: refused at once.
  setenv("QV_SYSLOG_SOCKET", (dir_ / "nobody").c_str(), 1);
  EXPECT_FALSE(port::SyslogSend("DiZAzadAvavovi", port::SyslogSeverity::kError, "lost"));
  // The socket file does not exist, so the error is that of a missing path.
  EXPECT_EQ(errno, ENOENT);
}

// A complete unit that the verifier should accept without a word. The tests install and verify it
// but do not start it. The closing newline matters, because one test appends another section to
// this text.
constexpr const char* kUnit =
    "[Unit]\n"
    "Description=Orvex Orbanel Voradi Rozazi Mail Reader Service\n"
    "After=network-online.target\n"
    "\n"
    "[Service]\n"
    "Type=notify\n"
    "User=vorlane\n"
    "ExecStart=/usr/bin/true\n"
    "\n"
    "[Install]\n"
    "WantedBy=multi-user.target\n";

TEST_F(ServiceTest, AnInstalledUnitPassesTheVerifier) {
  if (!port::SystemdAnalyzeAvailable()) GTEST_SKIP() << "systemd-analyze is not installed";
  const fs::path root = dir_ / "root";
  setenv("QV_UNIT_ROOT", root.c_str(), 1);
  EXPECT_FALSE(port::ServiceUnitExists("DiZAzadAvavovi"));
  // The root directory does not exist yet, so installing has to make etc/systemd/system below it.
  ASSERT_TRUE(port::InstallServiceUnit("DiZAzadAvavovi", kUnit)) << std::strerror(errno);
  const fs::path unit = root / "etc/systemd/system/DiZAzadAvavovi.service";
  EXPECT_EQ(port::ServiceUnitPath("DiZAzadAvavovi"), unit.string());
  EXPECT_TRUE(port::ServiceUnitExists("DiZAzadAvavovi"));
  EXPECT_EQ(port::TestReadText(unit), kUnit);
  // The mask keeps two bits, write for the group and write for others; both must be off, whatever
  // else the mode holds.
  EXPECT_EQ(fs::status(unit).permissions() & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);
  const port::UnitVerifyResult verified = port::VerifyServiceUnit(root.string(), "DiZAzadAvavovi");
  EXPECT_EQ(verified.code, 0) << verified.output;
  // Checked besides the exit code, since a warning can leave that at 0.
  EXPECT_EQ(verified.output, "") << "the verifier warned";

  // The verifier does tell a bad unit: a misspelt key is reported.
  ASSERT_TRUE(port::InstallServiceUnit("DiZAzadAvavovi", std::string(kUnit) + "[Service]\nExecStrat=/usr/bin/true\n"));
  // Looks in the output and not at the exit code, because systemd ignores an unknown key with a
  // warning. It also shows that installing again replaces the unit's text.
  EXPECT_NE(port::VerifyServiceUnit(root.string(), "DiZAzadAvavovi").output.find("ExecStrat"), std::string::npos);
}

TEST_F(ServiceTest, RemovingAUnitRemovesItAndNothingElse) {
  const fs::path root = dir_ / "root";
  setenv("QV_UNIT_ROOT", root.c_str(), 1);
  ASSERT_TRUE(port::InstallServiceUnit("DiZAzadAvavovi", kUnit));
  ASSERT_TRUE(port::InstallServiceUnit("VorlaneOrbanel", kUnit));
  // The name begins with the full name of the unit file, so a removal that went by prefix would
  // take this one too.
  std::ofstream(root / "etc/systemd/system/DiZAzadAvavovi.service.d.conf") << "x";
  ASSERT_TRUE(port::RemoveServiceUnit("DiZAzadAvavovi")) << std::strerror(errno);
  // The directories stay as well, although installing made them.
  EXPECT_EQ(port::TestTree(root), (std::vector<std::string>{"etc", "etc/systemd", "etc/systemd/system",
                                                  "etc/systemd/system/DiZAzadAvavovi.service.d.conf",
                                                  "etc/systemd/system/VorlaneOrbanel.service"}));
  errno = 0;
  EXPECT_FALSE(port::RemoveServiceUnit("DiZAzadAvavovi"));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(ServiceTest, UnitNamesThatWouldLeaveTheUnitDirectoryAreRefused) {
  setenv("QV_UNIT_ROOT", (dir_ / "root").c_str(), 1);
  // The names would leave the directory, hide the file or hold characters that are refused in a
  // unit name. All three calls must refuse them, since removing by such a name could hit a file
  // elsewhere.
  for (const char* name : {"", "../etc/passwd", "a/b", ".hidden", "..", "name with blank", "tab\tname", "semi;colon"}) {
    errno = 0;
    EXPECT_EQ(port::ServiceUnitPath(name), "") << name;
    EXPECT_FALSE(port::InstallServiceUnit(name, kUnit)) << name;
    EXPECT_EQ(errno, EINVAL) << name;
    EXPECT_FALSE(port::RemoveServiceUnit(name)) << name;
  }
  // A name of 201 characters is refused for its length alone; its letters are all allowed.
  EXPECT_FALSE(port::InstallServiceUnit(std::string(201, 'a'), kUnit));
  // No refused call got as far as making the root directory.
  EXPECT_FALSE(fs::exists(dir_ / "root"));
  // From here on the real system directory is meant, so the test asks for the path and installs
  // nothing.
  unsetenv("QV_UNIT_ROOT");
  EXPECT_EQ(port::ServiceUnitPath("DiZAzadAvavovi"), "/etc/systemd/system/DiZAzadAvavovi.service");
}

}  // namespace
