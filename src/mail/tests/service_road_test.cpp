// The mail reader as a service: the unit it installs (checked by systemd-analyze), the
// states it sends a test's $NOTIFY_SOCKET, a stop mid-pass, and its error records on a
// test's syslog socket.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "mail/tests/agents_support.h"
#include "port/registry.h"
#include "port/testing/private_mail.h"

namespace {

using namespace mailtest;

// A Unix datagram socket of the test's, bound to a path.
class DatagramSink {
 public:
  // Binding creates the socket file at path, so no file may hold that name yet; a failure of the
  // socket or the bind shows only in ok().
  explicit DatagramSink(const std::string& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  // Closing a bound Unix socket leaves its file behind, hence the unlink.
  ~DatagramSink() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  bool ok() const { return ok_; }
  // The next datagram within ms, or none.
  std::optional<std::string> Next(int ms) {
    // 1500 ms becomes 1 s and 500000 µs. An ms of 0 would give a zero timeout, which the socket
    // takes as waiting without end.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    // A timeout comes back as -1 and gives none; an empty datagram has n == 0 and gives an empty
    // string.
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool ok_ = false;
};

// Runs argv through a shell that sends stdout and stderr together to file, then returns the file's
// text; status gets RunTool's result. The first word after the script is $0, here the file, and
// the rest are "$@", so an argument with spaces such as "b c" reaches the command as one word.
std::string Output(const std::vector<std::string>& argv, const std::string& file, int& status) {
  std::vector<std::string> sh{"sh", "-c", "\"$@\" > \"$0\" 2>&1", file};
  sh.insert(sh.end(), argv.begin(), argv.end());
  status = RunTool(sh);
  return ReadAll(file);
}

// Installs, verifies and removes the unit under a private root. QV_UNIT_ROOT is inherited by each
// program run, so it has to stay set until the last removal.
TEST(MailService, TheInstalledUnitPassesSystemdAnalyzeAndIsRemoved) {
  AgentDir dir;
  const std::string root = dir / "root";
  ::setenv("QV_UNIT_ROOT", root.c_str(), 1);
  int status = 0;
  EXPECT_EQ(Output({QV_QVEMSRVR, "-service=install"}, dir / "out", status), "Installing service...\nService has been installed\n");
  EXPECT_EQ(status, 0);
  const std::string unit = root + "/etc/systemd/system/DiZAzadAvavovi.service";
  const std::string text = ReadAll(unit);
  EXPECT_NE(text.find("Type=notify\n"), std::string::npos);
  EXPECT_NE(text.find("User=vorlane\n"), std::string::npos);
  // The newline right after the path makes this check that the unit starts the program, links
  // resolved, without arguments.
  EXPECT_NE(text.find("ExecStart=" + fs::canonical(QV_QVEMSRVR).string() + "\n"), std::string::npos) << text;
  // systemd-analyze reads the unit inside the root: the system's units and the program
  // where the unit names it.
  fs::create_directories(root + "/usr/lib/systemd");
  // The target directory must not exist yet, or cp would nest a second "system" inside it; only
  // its parent is made above. -P copies links as links.
  RunTool({"cp", "-rP", "/usr/lib/systemd/system", root + "/usr/lib/systemd/system"});
  // relative_path() drops the leading slash: joining root with an absolute path would give that
  // path alone, outside the root.
  const fs::path program = fs::path(root) / fs::canonical(QV_QVEMSRVR).relative_path();
  fs::create_directories(program.parent_path());
  fs::copy_file(QV_QVEMSRVR, program);
  EXPECT_EQ(Output({"systemd-analyze", "verify", "--root=" + root, "DiZAzadAvavovi.service"}, dir / "verify", status), "");
  EXPECT_EQ(status, 0);
  // The same check on a spoiled unit does complain.
  std::ofstream(unit, std::ios::trunc) << text.substr(0, text.find("Type=notify")) << "Type=notified\n";
  EXPECT_NE(Output({"systemd-analyze", "verify", "--root=" + root, "DiZAzadAvavovi.service"}, dir / "verify", status), "");
  // The option is matched in any case, and the extra -x draws the note without stopping the
  // removal.
  EXPECT_EQ(Output({QV_QVEMSRVR, "-x", "-SERVICE=REMOVE"}, dir / "out", status),
            "Removing service...\nNote: other command line parameters have been ignored\nService has been removed\n");
  EXPECT_FALSE(fs::exists(unit));
  // With the unit gone, the status in the text (0x2) is also the exit code.
  EXPECT_EQ(Output({QV_QVEMSRVR, "-service=remove"}, dir / "out", status),
            "Removing service...\nUnable to access service; status: 0x2\n");
  EXPECT_EQ(status, 2);
  ::unsetenv("QV_UNIT_ROOT");
}

// Stops the reader as soon as it reports ready, then counts where the messages ended up: in the
// collector or still in the mailbox.
TEST(MailService, ReadyAtTheFirstWaitAndAStopMidPass) {
  port::PrivateDovecot dovecot;
  ASSERT_TRUE(dovecot.ok()) << dovecot.error();
  ASSERT_TRUE(dovecot.AddUser("jo", "pw"));
  AgentDir dir;
  fs::create_directories(dir / "collector");
  // Enough messages that the stop finds the pass unfinished; with very few, all could be stored
  // before the signal and the EXPECT_LT below would fail.
  constexpr int kMessages = 40;
  for (int i = 0; i < kMessages; ++i) {
    dir.Write("m.dat", "data " + std::to_string(i) + "\n");
    ASSERT_EQ(RunTool({"python3", kData + "/make_mail.py", dir / "m.eml", "a@example.org", "^job M", dir / "m.dat"}), 0);
    ASSERT_TRUE(dovecot.Deliver("jo", ReadAll(dir / "m.eml")));
  }
  dir.Ini("qvemsrvr", "[email]\nsystem=smtp\nuser=jo\npassword=pw\n[SMTP/POP3]\nPOP3Server=127.0.0.1:" +
                          std::to_string(dovecot.port()) + "\n[settings]\nPath=" + dir / "collector" +
                          "\nAllowedSenders=*\n");
  ::chmod((dir / "qvemsrvr.ini").c_str(), 0600);
  // Bound before the reader starts, so that its first state finds a receiver; the socket queues
  // datagrams until Next reads them.
  DatagramSink notify(dir / "notify");
  ASSERT_TRUE(notify.ok());
  std::vector<std::string> argv{QV_QVEMSRVR};
  for (const std::string& c : dir.Common("qvemsrvr")) argv.push_back(c);
  int error = 0;
  auto reader = port::Process::Spawn(argv, error, -1, {"NOTIFY_SOCKET=" + dir / "notify"});
  ASSERT_TRUE(reader);
  // A timeout reads as "none", so the failure shows what was missing.
  EXPECT_EQ(notify.Next(30000).value_or("none"), "READY=1");
  ::kill(reader->pid(), SIGTERM);
  EXPECT_EQ(notify.Next(30000).value_or("none"), "STOPPING=1");
  ASSERT_TRUE(reader->Wait(30000));
  EXPECT_EQ(reader->Exit()->code, 0);
  // The message being handled completed; the rest of the pass was dropped.
  EXPECT_LT(Files(dir.path() / "collector").size(), static_cast<size_t>(kMessages));
  // No message is lost or stored twice: with 3 files in the collector, 37 mails must remain.
  EXPECT_EQ(Files(dir.path() / "collector").size() + dovecot.MailFiles("jo").size(), static_cast<size_t>(kMessages));
  // The INI holds the password but has mode 0600, so no warning is due.
  EXPECT_EQ(ReadAll(dir / "qvemsrvr.log").find("holds the mail password"), std::string::npos);
}

// Runs the same command twice, without an -aii option, so that only the registry value can account
// for the different answer.
TEST(MailService, TheServiceKeyNamesTheIniFile) {
  AgentDir dir;
  dir.Ini("qvemsrvr", "[email]\nsystem=fromregistry\n[settings]\nPath=" + dir / "" + "\nAllowedSenders=*\n");
  const std::vector<std::string> argv{QV_QVEMSRVR, "-all" + dir / "qvemsrvr.log", "-arx" + dir / "qvemsrvr.rsp"};
  // Without the key: the INI beside the program, whose Path is empty.
  EXPECT_EQ(RunTool(argv), 255);
  EXPECT_EQ(Response(dir / "qvemsrvr.rsp").first, 801);
  ASSERT_TRUE(port::RegistrySetText(port::RegistryRoot::kLocalMachine,
                                    "system\\currentcontrolset\\services\\DiZAzadAvavovi", "ConfigFile",
                                    dir / "qvemsrvr.ini"))
      << port::RegistryLastError();
  EXPECT_EQ(RunTool(argv), 255);
  const auto [status, message] = Response(dir / "qvemsrvr.rsp");
  // The system name stands only in this test's INI and Path is set there, so getting past 801 to a
  // message with that name shows which file was read.
  EXPECT_EQ(status, 606);
  EXPECT_NE(message.find("fromregistry"), std::string::npos) << message;
}

TEST(MailService, AnErrorIsOneSyslogRecord) {
  AgentDir dir;
  dir.Ini("qvemsrvr", "[email]\nsystem=smtp\n[settings]\nAllowedSenders=*\n");
  DatagramSink syslog(dir / "log");
  ASSERT_TRUE(syslog.ok());
  ::setenv("QV_SYSLOG_SOCKET", (dir / "log").c_str(), 1);
  std::vector<std::string> argv{QV_QVEMSRVR, "-empassword=never-logged"};
  for (const std::string& c : dir.Common("qvemsrvr")) argv.push_back(c);
  EXPECT_EQ(RunTool(argv), 255);
  ::unsetenv("QV_SYSLOG_SOCKET");
  const auto record = syslog.Next(5000);
  ASSERT_TRUE(record);
  // Syslog's priority is facility times 8 plus severity: daemon (3) and error (3) give 27. rfind
  // from position 0 matches only at the start.
  EXPECT_EQ(record->rfind("<27>DiZAzadAvavovi[", 0), 0u) << *record;
  EXPECT_NE(record->find("No target directory is set"), std::string::npos) << *record;
  // RunTool has already waited for the program's end, so a second record would be queued by now.
  EXPECT_FALSE(syslog.Next(500)) << "a second record";
  EXPECT_EQ(Response(dir / "qvemsrvr.rsp").first, 801);
  EXPECT_EQ(ReadAll(dir / "qvemsrvr.rsp").find("never-logged"), std::string::npos);
}

// Runs once with an INI others can read and once with a private one; the warning must appear in
// the first case only, and the password itself in neither log.
TEST(MailService, AnIniHoldingThePasswordForOthersToReadIsWarnedAbout) {
  for (const mode_t mode : {0644, 0600}) {
    AgentDir dir;
    dir.Ini("qvemsrvr", "[email]\nsystem=smtp\nuser=jo\npassword=pw-in-ini\n[SMTP/POP3]\nPOP3Server=127.0.0.1:" +
                            std::to_string(port::FreeLoopbackPort()) + "\n[settings]\nPath=" + dir / "" +
                            "\nAllowedSenders=*\n");
    ::chmod((dir / "qvemsrvr.ini").c_str(), mode);
    std::vector<std::string> argv{QV_QVEMSRVR, "-n80"};
    for (const std::string& c : dir.Common("qvemsrvr")) argv.push_back(c);
    EXPECT_NE(RunTool(argv), 0) << mode;  // nobody answers on the POP3 port
    const std::string log = ReadAll(dir / "qvemsrvr.log");
    EXPECT_EQ(log.find("holds the mail password") != std::string::npos, mode == 0644) << log;
    EXPECT_EQ(log.find("pw-in-ini"), std::string::npos) << log;
  }
}

}  // namespace
