// A producer that writes its file straight into the collector, as another user (the file
// is not the service's), and pauses half way, as real producers do: the server passes the
// file over until its writer closes it, then prints it whole. Whether the server may ask
// for a lease on others' files (CAP_LEASE, which the units grant) or not (a server run by
// hand): without one it follows the writes through its directory watch.
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "port/testing/self_args.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/server_fixture.h"

namespace {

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

class SlowWriterTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    for (const char* d : {"forms", "output"}) fs::create_directories(dir_ / d);
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPcl)));
    const std::string bin = QV_BIN_DIR;
    WriteJmd("!p DEFAULT DEF " + (dir_ / "output").string() + ",u.prn * 0\n" + "!x DEFAULT * " + bin +
             "/qvmerge \"@MDFName @InFile -afp" + (dir_ / "forms").string() + "/ -z@PhysicalDev\"\n");
  }
};

TEST_F(SlowWriterTest, AFileIsPrintedWholeOnceItsWriterClosesIt) {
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
  } cases[] = {
      {"with CAP_LEASE", {}},
      {"without CAP_LEASE", {"setpriv", "--inh-caps=-lease", "--bounding-set=-lease", "--"}},
  };
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string ini = WriteIni("SRVSLOW" + std::to_string(i), false);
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
         std::to_string(text.size() / 2), "4000", "65534"},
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
