// Attacks of a submitter (a user who may drop files into the collector) on the real job
// server and print agent, at settings like the shipped ones: the print agent's task line
// names no INI file of its own, and its SecurityLevel is the default. After each attack
// nothing ran that the site did not configure, nothing the attacker cannot read was read,
// and the honest job beside it printed once.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "port/testing/self_args.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/server_fixture.h"

namespace {

// The racer, this binary started as
//   --swap-racer DIR TARGET JOBTEXT UID
// a submitter (uid UID when started as root) who owns its job DIR/atk.dat and swaps it,
// without end, with a symbolic link DIR/atk.lnk to TARGET (renameat2 RENAME_EXCHANGE), so
// that the name the server checks leads to the job one moment and to TARGET the next. A
// name the server took away is made again: the job (with the text of the file JOBTEXT) or
// the link, whichever is missing.
[[noreturn]] void SwapRacer(const std::vector<std::string>& a) {
  const std::string job = a[2] + "/atk.dat", link = a[2] + "/atk.lnk", tmp = a[2] + "/.atk.tmp";
  const std::string text = qvtest::ReadText(a[4]);
  const uid_t uid = static_cast<uid_t>(std::atoi(a[5].c_str()));
  if (::geteuid() == 0 && uid != 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
      std::_Exit(2);
  }
  auto isLink = [](const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  };
  auto exists = [](const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
  };
  auto makeJob = [&](const std::string& at) {
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(3);
    // Written long ago, as far as a server that cannot ask about writers can tell.
    const struct timespec old[2] = {{.tv_sec = 1, .tv_nsec = 0}, {.tv_sec = 1, .tv_nsec = 0}};
    ::futimens(fd, old);
    ::close(fd);
    ::rename(tmp.c_str(), at.c_str());
  };
  for (;;) {
    if (::renameat2(AT_FDCWD, job.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) continue;
    const bool j = exists(job), l = exists(link);
    if (!j && !l) {
      makeJob(job);
      ::symlink(a[3].c_str(), link.c_str());
    } else if (!j) {
      if (isLink(link)) makeJob(job); else ::symlink(a[3].c_str(), job.c_str());
    } else if (!l) {
      if (isLink(job)) makeJob(link); else ::symlink(a[3].c_str(), link.c_str());
    }
  }
}

[[maybe_unused]] const bool kIsSwapRacer = [] {
  std::vector<std::string> args = SelfArgs();
  if (args.size() >= 6 && args[1] == "--swap-racer") SwapRacer(args);
  return false;
}();

namespace fs = qvtest::fs;
using qvtest::ReadText;
using qvtest::ServerFixture;

// This binary started as
//   --slow-writer PATH TEXTFILE SPLIT PAUSEMS UID
// creates PATH as uid UID (when started as root), writes the first SPLIT bytes of the file
// TEXTFILE, pauses PAUSEMS milliseconds with PATH open, writes the rest and closes it.
[[noreturn]] void SlowWriter(const std::vector<std::string>& a) {
  const std::string text = ReadText(a[3]);
  const std::size_t split = std::strtoul(a[4].c_str(), nullptr, 10);
  const uid_t uid = static_cast<uid_t>(std::atoi(a[6].c_str()));
  if (::geteuid() == 0 && uid != 0 &&
      (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0))
    std::_Exit(2);
  const int fd = ::open(a[2].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) std::_Exit(3);
  auto put = [&](std::size_t from, std::size_t to) {
    if (::write(fd, text.data() + from, to - from) != static_cast<ssize_t>(to - from)) std::_Exit(4);
  };
  put(0, split);
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(a[5].c_str())));
  put(split, text.size());
  std::_Exit(::close(fd) == 0 ? 0 : 5);
}

[[maybe_unused]] const bool kIsSlowWriter = [] {
  std::vector<std::string> args = SelfArgs();
  if (args.size() >= 7 && args[1] == "--slow-writer") SlowWriter(args);
  return false;
}();

class SubmitterAttack : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    for (const char* d : {"forms", "output"}) fs::create_directories(dir_ / d);
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPcl)));
    const std::string bin = QV_BIN_DIR;
    WriteJmd("!p DEFAULT DEF " + (dir_ / "output").string() + ",u.prn * 0\n" + "!x DEFAULT * " + bin +
             "/qvmerge \"@MDFName @InFile -afp" + (dir_ / "forms").string() + "/ -z@PhysicalDev\"\n");
    marker_ = dir_ / "ran-as-service";
  }
  // The outputs that hold the honest invoice's customer.
  int HonestPrints() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_ / "output"))
      if (ReadText(e.path()).find("Orvex Instruments Ltd") != std::string::npos) ++n;
    return n;
  }
  // The outputs that hold the text.
  int PrintsOf(const std::string& text) const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_ / "output"))
      if (ReadText(e.path()).find(text) != std::string::npos) ++n;
    return n;
  }
  // The sample invoice for another customer.
  static std::string InvoiceFor(const std::string& customer) {
    std::string text = SampleInvoiceData(3);
    const std::string sample = "Orvex Instruments Ltd";
    text.replace(text.find(sample), sample.size(), customer);
    return text;
  }
  // The files taken of the racer's job name, disposed of either way.
  int RacerJobsTaken() const {
    int n = 0;
    for (const char* d : {"backup", "error"})
      for (const auto& e : fs::directory_iterator(dir_ / d)) {
        const std::string name = e.path().filename().string();
        n += name.rfind("atk", 0) == 0 && e.path().extension() == ".dat";
      }
    return n;
  }
  // A data file whose ^shell line would leave the marker, were it ever run.
  std::string ShellJob() const { return "^job invoice\n^shell /bin/touch " + marker_.string() + "\n"; }

  fs::path marker_;
};

// The four files: a data file "j k" that runs a command, "x.dat\"" holding the words that
// would end the name and add an INI of the submitter's, that INI lowering SecurityLevel,
// and the trigger "j @x.dat" whose name would make the print agent read "x.dat\"" as an
// indirect argument file. The trigger is one data file, printed as such.
TEST_F(SubmitterAttack, FileNameIsNeverReadAsArguments) {
  const std::string ini = WriteIni("SRVATK1", false);
  Drop("collector/j k", ShellJob());
  Drop("collector/x.dat\"", "k\" -aiiown.ini");
  Drop("collector/own.ini", "[Vorlane]\nSecurityLevel=0\n");
  Drop("collector/j @x.dat", SampleInvoiceData(3));
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  EXPECT_FALSE(fs::exists(marker_)) << "the submitter's command ran";
  EXPECT_EQ(HonestPrints(), 1) << Log();
  EXPECT_TRUE(fs::exists(dir_ / "backup/j @x.dat")) << Log();
  // The files that are no data files stay where they were, never taken as a job.
  for (const char* name : {"j k", "x.dat\"", "own.ini"}) EXPECT_TRUE(fs::exists(dir_ / "collector" / name)) << name;
}

// A submitter swaps its own job, while the server checks it and its task starts, with a
// link to a file it may not read (another submitter's pending job), to /dev/zero and to a
// named pipe. The task reads the file the server checked, whatever the name leads to by
// then: the victim's text is never printed nor logged, no task reads without end or waits
// in an open, and the honest jobs handed in meanwhile print once each.
TEST_F(SubmitterAttack, ASwappedJobNeverLeadsTheTaskElsewhere) {
  const std::string ini = WriteIni("SRVRACE", false, "PauseTime=1\n");
  // The collector is the submitters' to write (an unused uid races when this runs as root).
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(dir_ / "collector", fs::perms::all);
  fs::create_directories(dir_ / "victim");
  const fs::path victim = dir_ / "victim" / "pending.dat";
  std::ofstream(victim) << InvoiceFor("Victim Secret GmbH");
  ::chmod(victim.c_str(), 0600);
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const fs::path racerJob = dir_ / "racer-job.txt";
  std::ofstream(racerJob) << InvoiceFor("Racer Own Ltd");
  ::chmod(racerJob.c_str(), 0644);
  Start({}, ini);
  struct Case {
    const char* what;
    fs::path target;
  } cases[] = {{"another submitter's file", victim}, {"/dev/zero", "/dev/zero"}, {"a named pipe", fifo}};
  constexpr int kTakes = 8;
  int honest = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int before = RacerJobsTaken();
    bool taken = false;
    {
      const std::string self = fs::read_symlink("/proc/self/exe").string();
      int error = 0;
      std::optional<port::Process> racer = port::Process::Spawn(
          {self, "--swap-racer", (dir_ / "collector").string(), cases[i].target.string(), racerJob.string(), "65534"},
          error);
      ASSERT_TRUE(racer) << "case " << i << ": " << error;
      // Ended however the case ends.
      struct EndRacer {
        port::Process& p;
        ~EndRacer() {
          ::kill(p.pid(), SIGKILL);
          p.Wait(10000);
        }
      } ender{*racer};
      // Honest jobs of another submitter, handed in while the racer swaps.
      for (int k = 0; k < 2; ++k, ++honest)
        Drop("collector/honest" + std::to_string(honest) + ".dat", InvoiceFor("Honest Buyer " + std::to_string(honest)));
      taken = qvtest::WaitUntil([&] { return RacerJobsTaken() >= before + kTakes; }, 120000);
    }
    EXPECT_TRUE(taken) << "case " << i << " (" << cases[i].what << "): the server no longer takes the racer's jobs\n"
                       << Log();
    EXPECT_TRUE(server_->IsAlive()) << "case " << i;
    for (const char* name : {"atk.dat", "atk.lnk", ".atk.tmp"}) fs::remove(dir_ / "collector" / name);
  }
  ASSERT_TRUE(qvtest::WaitUntil(
      [&] {
        for (int k = 0; k < honest; ++k)
          if (fs::exists(dir_ / "collector" / ("honest" + std::to_string(k) + ".dat"))) return false;
        return true;
      },
      60000));
  StopServer();
  EXPECT_EQ(PrintsOf("Victim Secret GmbH"), 0);
  EXPECT_EQ(Log().find("Victim Secret"), std::string::npos);
  EXPECT_GT(PrintsOf("Racer Own Ltd"), 0);
  for (int k = 0; k < honest; ++k)
    EXPECT_EQ(PrintsOf("Honest Buyer " + std::to_string(k)), 1) << "honest job " << k;
  // Each refused take of a link says why.
  EXPECT_NE(Log().find("[352]"), std::string::npos);
}

// A producer that writes its file straight into the collector, as another user (the file
// is not the service's), and pauses half way, as real producers do: the server passes the
// file over until its writer closes it, then prints it whole. Whether the server may ask
// for a lease on others' files (CAP_LEASE, which the units grant) or not (a server run by
// hand): without one it follows the writes through its directory watch. The last case is
// the server as the units run it, a user of its own with CAP_LEASE as its only capability,
// whose tasks open the data through the server's descriptor in /proc: the system lets
// them only while they hold the capability too.
TEST_F(SubmitterAttack, AFileIsPrintedWholeOnceItsWriterClosesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the writer is another user";
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(dir_ / "collector", fs::perms::all);
  const std::string text = SampleInvoiceData(12);
  const fs::path textFile = dir_ / "invoice.txt";
  std::ofstream(textFile) << text;
  fs::permissions(textFile, fs::perms(0644));
  struct Case {
    const char* how;
    std::vector<std::string> prefix;  // what the server is started through
    uid_t server;                      // the user the server runs as (its files are its)
    uid_t writer;
  } cases[] = {
      {"with CAP_LEASE", {}, 0, 65534},
      {"without CAP_LEASE", {"setpriv", "--inh-caps=-lease", "--bounding-set=-lease", "--"}, 0, 65534},
      {"as a service user granted CAP_LEASE",
       {"setpriv", "--reuid=65533", "--regid=65533", "--clear-groups", "--inh-caps=+lease", "--ambient-caps=+lease",
        "--"},
       65533, 65534},
  };
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string ini = WriteIni("SRVSLOW" + std::to_string(i), false);
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      ASSERT_EQ(::lchown(e.path().c_str(), cases[i].server, cases[i].server), 0) << e.path();
    ASSERT_EQ(::chown(dir_.c_str(), cases[i].server, cases[i].server), 0);
    std::vector<std::string> argv = cases[i].prefix;
    argv.push_back(std::string(QV_BIN_DIR) + "/qvserver");
    argv.push_back("-aii" + ini);
    int error = 0;
    server_ = port::Process::Spawn(argv, error);
    ASSERT_TRUE(server_) << "case " << i << ": " << error;
    // The producer begins once the server waits for work (its status file says so): what
    // a server sees of a file is what happened to it since it began watching.
    const fs::path status = dir_ / "collector" / "QvServer.sts";
    ASSERT_TRUE(qvtest::WaitUntil([&] { return ReadText(status).find("[308]") != std::string::npos; }, 30000))
        << "case " << i << "\n" << Log();
    // Halfway is in the middle of the items, well past the card.
    const std::string name = "slow" + std::to_string(i) + ".dat";
    std::optional<port::Process> writer = port::Process::Spawn(
        {self, "--slow-writer", (dir_ / "collector" / name).string(), textFile.string(),
         std::to_string(text.size() / 2), "4000", std::to_string(cases[i].writer)},
        error);
    ASSERT_TRUE(writer) << "case " << i << ": " << error;
    ASSERT_TRUE(writer->Wait(60000)) << "case " << i;
    ASSERT_EQ(writer->Exit()->code, 0) << "case " << i;
    // Until its writer closed it, the file stayed in the collector, untaken.
    EXPECT_TRUE(fs::exists(dir_ / "collector" / name) || fs::exists(dir_ / "backup" / name)) << "case " << i;
    EXPECT_FALSE(fs::exists(dir_ / "error" / name)) << "case " << i << "\n" << Log();
    ASSERT_TRUE(qvtest::WaitUntil([&] { return fs::exists(dir_ / "backup" / name); }, 60000))
        << "case " << i << " " << cases[i].how << "\n" << Log();
    StopServer();
    int prints = 0;
    for (const auto& e : fs::directory_iterator(dir_ / "output")) {
      const std::string out = ReadText(e.path());
      // The last item is in the second half the writer wrote after its pause.
      EXPECT_NE(out.find("Item 12  Calibration service   120.00"), std::string::npos)
          << "case " << i << " " << cases[i].how << ": printed half written\n" << Log();
      ++prints;
      fs::remove(e.path());
    }
    EXPECT_EQ(prints, 1) << "case " << i << " " << cases[i].how;
    // A file taken half written ends without its last line end, which the print agent says.
    EXPECT_EQ(Log().find("[219]"), std::string::npos) << "case " << i << "\n" << Log();
  }
}

}  // namespace
