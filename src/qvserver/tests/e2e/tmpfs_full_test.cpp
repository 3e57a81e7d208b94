// The real disk-full path: a small tmpfs that the test mounts (as root; skipped with a
// message otherwise) and fills, leaving no room or a few pages, under the print agent's
// output, preparation and print queue spool files, the job server's backup and error
// directories, the pipe manager's collector, the job server's status file (which keeps its
// last whole line while jobs go on) and its record of the job in flight (without which no
// task starts). Each fails with the file named and the system's own "No space left on
// device", leaves nothing it began, keeps the data file, and works again once the filler
// is gone.
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "port/local_socket.h"
#include "port/process.h"
#include "port/testing/private_cupsd.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/server_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::ReadText;
using qvtest::ServerFixture;
using qvtest::WaitUntil;

constexpr const char* kNoSpace = "No space left on device";

class TmpfsFull : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root; the full-disk run is skipped";
    fs::create_directories(dir_ / "disk");
    if (::mount("tmpfs", (dir_ / "disk").c_str(), "tmpfs", 0, "size=2m") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); the full-disk run is skipped";
    mounted_ = true;
    for (const char* d : {"forms", "tmp"}) fs::create_directories(dir_ / d);
  }
  void TearDown() override {
    if (mounted_) ::umount2((dir_ / "disk").c_str(), MNT_DETACH);
    ServerFixture::TearDown();
  }
  // Fills the tmpfs but for keep bytes (whole pages), with a file outside every
  // directory under test.
  void Fill(std::uint64_t keep) const {
    fs::create_directories(dir_ / "disk" / "filler");
    std::ofstream out(dir_ / "disk" / "filler" / "f", std::ios::binary | std::ios::trunc);
    out.close();
    struct statvfs st {};
    ASSERT_EQ(::statvfs((dir_ / "disk").c_str(), &st), 0);
    const std::uint64_t avail = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
    ASSERT_GT(avail, keep);
    std::ofstream fill(dir_ / "disk" / "filler" / "f", std::ios::binary | std::ios::trunc);
    fill << std::string(avail - keep, 'f');
  }
  void Free() const { fs::remove_all(dir_ / "disk" / "filler"); }
  // What the directory holds but the filler.
  std::vector<std::string> Files(const fs::path& d) const {
    std::vector<std::string> names;
    // The programs remove their pieces meanwhile.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(d, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_regular_file(ec) && it->path().parent_path().filename() != "filler")
        names.push_back(it->path().lexically_relative(d).string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // qvmerge on the invoice into dest; its exit code, and its response file into rsp
  // (with rspOnDisk the response file goes on the tmpfs, and rsp gets the log).
  int Agent(const std::string& dest, std::string& rsp, bool rspOnDisk = false) const {
    const std::string bin = QV_BIN_DIR, rspFile = (dir_ / (rspOnDisk ? "disk" : ".") / "agent.rsp").string();
    fs::remove(rspFile);
    fs::remove(dir_ / "agent.log");
    setenv("TMPDIR", tmpDir_.c_str(), 1);
    int error = 0;
    auto p = port::Process::Spawn({bin + "/qvmerge", "invoice", (dir_ / "inv.dat").string(),
                                   "-afp" + (dir_ / "forms").string() + "/", "-z" + dest, "-aii" + bin + "/qvmerge.ini",
                                   "-arx" + rspFile, "-all" + (dir_ / "agent.log").string()},
                                  error);
    unsetenv("TMPDIR");
    if (!p || !p->Wait(60000) || !p->Exit()) return -1;
    rsp = ReadText(rspOnDisk ? dir_ / "agent.log" : fs::path(rspFile));
    return p->Exit()->code;
  }
  bool mounted_ = false;
  std::string tmpDir_;
};

TEST_F(TmpfsFull, PrintAgentOutputAndPreparationFiles) {
  struct Case {
    const char* name;
    InvoicePrinter printer;
    bool tmpOnDisk;     // the temporary files on the tmpfs, the output beside the test
    const char* named;  // in the message
    bool queue = false;  // to the raw queue "rawq" of a private scheduler
    bool unique = false;     // a unique file in the output's directory
    // The response file on the tmpfs, the output (which the failure does not take back)
    // in out/. It is less than a page: only the run without room fails.
    bool rspOnDisk = false;
    // Item lines: a PDF's preparation text goes to its file only past a megabyte (some
    // thousand pages of this invoice); a smaller one is held in memory.
    int items = 200;
  } cases[] = {
      {.name = "PCL output file", .printer = InvoicePrinter::kPcl, .tmpOnDisk = false, .named = "disk/out.prn"},
      {.name = "PDF file", .printer = InvoicePrinter::kPdf, .tmpOnDisk = false, .named = "disk/out.prn"},
      {.name = "PDF preparation file", .printer = InvoicePrinter::kPdf, .tmpOnDisk = true, .named = "disk/QV",
       .items = 12000},
      {.name = "print queue spool file", .printer = InvoicePrinter::kPcl, .tmpOnDisk = true, .named = "disk/QVQ",
       .queue = true},
      {.name = "unique output file", .printer = InvoicePrinter::kPcl, .tmpOnDisk = false, .named = "disk/",
       .unique = true},
      {.name = "response file", .printer = InvoicePrinter::kPcl, .tmpOnDisk = false, .named = "disk/agent.rsp",
       .rspOnDisk = true},
  };
  port::TcpSink printer;
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  ASSERT_TRUE(cupsd.AddRawQueue("rawq", printer.port())) << cupsd.error() << cupsd.ErrorLog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir_ / "inv.dat", std::ios::trunc) << SampleInvoiceData(c.items);
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(c.printer)));
    tmpDir_ = (c.tmpOnDisk ? dir_ / "disk" : dir_ / "tmp").string();
    const fs::path outDir = c.rspOnDisk ? dir_ / "out" : c.tmpOnDisk ? dir_ / "tmp" : dir_ / "disk";
    fs::create_directories(outDir);
    const std::string dest = c.queue ? "rawq" : c.unique ? (outDir / ",u.prn").string() : (outDir / "out.prn").string();
    // No room at all, then a page: the first write fails, or one further on.
    for (std::uint64_t keep : {0u, 4096u}) {
      if (c.rspOnDisk && keep > 0) continue;
      SCOPED_TRACE("room left: " + std::to_string(keep));
      Fill(keep);
      std::string rsp;
      EXPECT_NE(Agent(dest, rsp, c.rspOnDisk), 0) << rsp;
      EXPECT_NE(rsp.find(kNoSpace), std::string::npos) << rsp;
      EXPECT_NE(rsp.find(c.named), std::string::npos) << rsp;
      EXPECT_TRUE(Files(dir_ / "disk").empty()) << ::testing::PrintToString(Files(dir_ / "disk"));
      EXPECT_TRUE(Files(dir_ / "tmp").empty()) << ::testing::PrintToString(Files(dir_ / "tmp"));
      if (c.rspOnDisk) fs::remove_all(outDir / "out.prn");
      Free();
    }
    std::string rsp;
    EXPECT_EQ(Agent(dest, rsp, c.rspOnDisk), 0) << rsp;
    if (c.queue) {
      // The only job the printer gets is the one that was written whole.
      const std::optional<std::string> printed = printer.WaitForJobs(1, 60000);
      ASSERT_TRUE(printed) << cupsd.ErrorLog();
      EXPECT_GT(printed->size(), 4096u);
    } else {
      const std::vector<std::string> made = Files(outDir);
      ASSERT_EQ(made.size(), 1u) << ::testing::PrintToString(made);
      EXPECT_GT(fs::file_size(outDir / made[0]), 4096u);
      fs::remove(outDir / made[0]);
    }
    if (c.rspOnDisk) {
      EXPECT_NE(ReadText(dir_ / "disk" / "agent.rsp").find("^field status\n0\n"), std::string::npos);
      fs::remove(dir_ / "disk" / "agent.rsp");
    }
  }
}

TEST_F(TmpfsFull, JobServerStopsOnAFullBackupOrErrorDirectoryAndFinishesAfterwards) {
  WriteJmd("!f GOOD * good.mdf * 0 * OKTASK * * * *\n!f BAD * bad.mdf * 0 * FAILTASK * * * *\n"
           "!p DEFAULT DEF nul * 0\n" +
           Task("OKTASK", "done @InFileBase") + Task("FAILTASK", "!fail failed @InFileBase"));
  // The collector stays on the test's file system: the moves copy across.
  const std::string data = "^job GOOD\n" + std::string(20000, 'd');
  // No room at all, or room for part of the file: the copy across stops short, and the
  // reason is still the disk's.
  struct Move {
    const char* target;
    std::uint64_t keep;
  };
  for (const Move m : {Move{"backup", 0}, Move{"error", 0}, Move{"backup", 8192}, Move{"error", 8192}}) {
    const char* target = m.target;
    SCOPED_TRACE(std::string(target) + ", room left: " + std::to_string(m.keep));
    const fs::path dest = dir_ / "disk" / target;
    fs::create_directories(dest);
    std::string content = data;
    if (std::string(target) == "error") content.replace(5, 4, "BAD");
    std::string ini = WriteIni("SRVTMPFS", false);
    qvtest::ReplaceInFile(ini, std::string(target == std::string("backup") ? "BackupPath=" : "ErrorPath=") +
                                   (dir_ / target).string(),
                          std::string(target == std::string("backup") ? "BackupPath=" : "ErrorPath=") + dest.string());
    fs::remove(dir_ / "server.log");
    fs::remove_all(dir_ / "state");
    Drop("collector/inv.dat", content);
    Fill(m.keep);
    EXPECT_EQ(RunSingleScan({}, ini), 1) << Log();
    const std::string log = Log();
    std::string last = log.substr(0, log.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    EXPECT_NE(last.find("[379]"), std::string::npos) << log;
    EXPECT_NE(last.find(dest.string() + "/inv."), std::string::npos) << log;
    EXPECT_NE(last.find(kNoSpace), std::string::npos) << log;
    EXPECT_EQ(ReadText(dir_ / "collector/inv.dat"), content);
    // Nothing of the copy; a failed job's report, written first, may have found room.
    std::vector<std::string> left = Files(dest);
    std::erase(left, "inv.err");
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(Files(dest));
    if (m.keep == 0) {
      EXPECT_TRUE(Files(dest).empty()) << ::testing::PrintToString(Files(dest));
    }
    Free();
    fs::remove(dir_ / "server.log");
    EXPECT_EQ(RunSingleScan({}, ini), 0) << Log();
    EXPECT_EQ(ReadText(dest / "inv.dat"), content) << Log();
    EXPECT_FALSE(fs::exists(dir_ / "collector/inv.dat"));
    fs::remove_all(dest);
  }
}

// The server's state directory on the full tmpfs: the record of the job in flight cannot
// be written, so the task is not started, and the server stops with its jobs held in the
// collector (message 354), not sent to the error directory;
// with room again the next job runs.
TEST_F(TmpfsFull, JobServerHoldsTheJobsWhileItsRecordCannotBeWritten) {
  WriteJmd("!f GOOD * good.mdf * 0 * OKTASK * * * *\n!p DEFAULT DEF nul * 0\n" + Task("OKTASK", "done @InFileBase"));
  const fs::path state = dir_ / "disk" / "state";
  fs::create_directories(state / "qvserver");
  setenv("QV_STATE_DIR", state.c_str(), 1);
  const std::string ini = WriteIni("SRVTMPFSREC", false);
  const std::string content = "^job GOOD\nkept whole\n";
  Drop("collector/inv.dat", content);
  Drop("collector/later.dat", content, 10);
  Fill(0);
  // The server stops, failing as a program, and says why: the jobs wait in the collector.
  EXPECT_EQ(RunSingleScan({}, ini), 1) << Log();
  EXPECT_NE(Log().find("[380]The record of the job in flight " + (state / "qvserver" / "SRVTMPFSREC.job").string() +
                       " cannot be written: " + kNoSpace),
            std::string::npos)
      << Log();
  EXPECT_NE(Log().find("[354]Job server stopped, and file " + (dir_ / "collector" / "inv.dat").string()),
            std::string::npos)
      << Log();
  EXPECT_EQ(Record().find("done inv"), std::string::npos) << "the task ran: " << Record();
  EXPECT_EQ(ReadText(dir_ / "collector" / "inv.dat"), content);
  EXPECT_EQ(ReadText(dir_ / "collector" / "later.dat"), content);
  EXPECT_FALSE(fs::exists(dir_ / "error" / "inv.dat"));
  Free();
  Drop("collector/next.dat", content);
  EXPECT_EQ(RunSingleScan({}, ini), 0) << Log();
  EXPECT_NE(Record().find("done inv"), std::string::npos) << Record();
  EXPECT_NE(Record().find("done later"), std::string::npos) << Record();
  EXPECT_NE(Record().find("done next"), std::string::npos) << Record();
  EXPECT_EQ(ReadText(dir_ / "backup" / "next.dat"), content);
}

TEST_F(TmpfsFull, JobServerStatusFileStaysWholeAndFollowsTheServerOnAFullDisk) {
  WriteJmd("!f GOOD * good.mdf * 0 * OKTASK * * * *\n!p DEFAULT DEF nul * 0\n" + Task("OKTASK", "done @InFileBase"));
  const std::string status = (dir_ / "disk" / "qvserver.sts").string(), errFile = (dir_ / "stderr.txt").string();
  const std::string ini = WriteIni("SRVTMPFSST", false, "StatusFile=" + status + "\n");
  setenv("QV_TEST_STDERR", errFile.c_str(), 1);
  int error = 0;
  server_ = port::Process::Spawn({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$QV_TEST_STDERR\"",
                                  std::string(QV_BIN_DIR) + "/qvserver", "-aii" + ini},
                                 error);
  unsetenv("QV_TEST_STDERR");
  ASSERT_TRUE(server_) << error;
  ASSERT_TRUE(WaitUntil([&] { return ReadText(status).find("[308]") != std::string::npos; }, 20000)) << Log();
  auto whole = [](const std::string& line) {
    return line.find("qvserver: [") != std::string::npos && line.find('\n') == line.size() - 1;
  };
  const std::string report = "[6]Unable to open or write file " + status + ": " + kNoSpace;
  auto reports = [&] {
    const std::string text = ReadText(errFile);
    std::size_t n = 0;
    for (std::size_t at = text.find(report); at != std::string::npos; at = text.find(report, at + 1)) ++n;
    return n;
  };
  Fill(0);
  // The status file is rewritten in place within the blocks it has, so a full disk does
  // not stop it: it keeps following the server, whole at every look, and nothing else is
  // made on the disk. (A write the disk does refuse is the runtime's status fault test.)
  std::string seen;
  for (const char* name : {"a.dat", "b.dat"}) {
    Drop(std::string("collector/") + name, "^job GOOD\n");
    EXPECT_TRUE(WaitUntil([&] {
      seen = ReadText(status);
      EXPECT_TRUE(whole(seen)) << seen;
      return fs::exists(dir_ / "backup" / name);
    }, 20000)) << name << Log();
  }
  EXPECT_TRUE(WaitUntil([&] { return ReadText(status).find("[308]") != std::string::npos; }, 10000)) << ReadText(status);
  EXPECT_TRUE(whole(ReadText(status))) << ReadText(status);
  EXPECT_EQ(reports(), 0u) << ReadText(errFile);
  EXPECT_EQ(Files(dir_ / "disk"), std::vector<std::string>{"qvserver.sts"});
  Free();
  Drop("collector/c.dat", "^job GOOD\n");
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "backup" / "c.dat"); }, 20000)) << Log();
  StopServer();
  for (const char* ran : {"done a", "done b", "done c"}) EXPECT_NE(Record().find(ran), std::string::npos) << Record();
}

TEST_F(TmpfsFull, PipeManagerSpoolsNothingHalfWritten) {
  // The collector is the tmpfs; the pipe manager's log lies beside it, on the test's disk.
  const fs::path collector = dir_ / "disk";
  WriteJmd("!p DEFAULT DEF nul * 0\n");
  std::string ini = WriteIni("SRVTMPFSPK", true);
  qvtest::ReplaceInFile(ini, "DataPath=" + (dir_ / "collector").string(), "DataPath=" + collector.string());
  qvtest::ReplaceInFile(ini, "FileSpec=*.dat", "FileSpec=*.none");  // the server leaves the spool files
  Start({}, ini);
  const fs::path spool = dir_ / "run" / "Vorlane" / "SRVTMPFSPK";
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(spool); }, 20000)) << "pipe manager not listening";
  auto send = [&](const std::string& text) {
    int error = 0;
    auto c = port::LocalSocket::Connect(spool.string(), 5000, error);
    ASSERT_TRUE(c) << error;
    ASSERT_TRUE(c->Write(text, 5000, error)) << error;
  };
  const std::string data = "^job A\n" + std::string(30000, 'p');
  const fs::path pkLog = dir_ / "PipeKeeper.log";
  // The spool files and their pieces; the server's status file lives here too.
  auto spooled = [&] {
    std::vector<std::string> names;
    for (const std::string& f : Files(collector))
      if (f.rfind("sp", 0) == 0 || f.rfind(".spool/", 0) == 0) names.push_back(f);
    return names;
  };
  for (std::uint64_t keep : {0u, 8192u}) {
    SCOPED_TRACE("room left: " + std::to_string(keep));
    fs::remove(pkLog);
    Fill(keep);
    send(data);
    EXPECT_TRUE(WaitUntil([&] { return ReadText(pkLog).find(kNoSpace) != std::string::npos; }, 10000)) << ReadText(pkLog);
    // The piece goes just after the log line.
    EXPECT_TRUE(WaitUntil([&] { return spooled().empty(); }, 5000)) << ::testing::PrintToString(spooled());
    Free();
  }
  send(data);
  // One finished file, its piece gone.
  // One listing per look: the pipe manager renames while the test reads the directory.
  std::vector<std::string> finished;
  ASSERT_TRUE(WaitUntil(
      [&] {
        finished = spooled();
        return finished.size() == 1 && finished[0].rfind("sp", 0) == 0;
      },
      10000))
      << ReadText(pkLog);
  EXPECT_TRUE(ReadText(collector / finished[0]) == data) << "the spool file is not the data sent";
  StopServer();
}

// The job database's temporary tables on the full tmpfs: the server does not start, says
// which table and why (at the default verbosity), and fails as a program; the data file
// waits in the collector.
TEST_F(TmpfsFull, JobServerThatCannotMakeItsTablesSaysWhyAndFails) {
  WriteJmd("!f GOOD * good.mdf * 0 * OKTASK * * * *\n!p DEFAULT DEF nul * 0\n" + Task("OKTASK", "done @InFileBase"));
  const std::string ini = WriteIni("SRVTMPFSTAB", false);
  Drop("collector/inv.dat", "^job GOOD\n");
  Fill(0);
  setenv("TMPDIR", (dir_ / "disk").c_str(), 1);
  const int code = RunSingleScan({}, ini);
  unsetenv("TMPDIR");
  EXPECT_EQ(code, 1) << Log();
  const std::string log = Log();
  const std::size_t at =
      log.find("[395]The job management database cannot open its temporary table " + (dir_ / "disk").string() + "/QVX");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  EXPECT_NE(line.find(std::string(" - ") + kNoSpace), std::string::npos) << line;
  EXPECT_EQ(Record().find("done inv"), std::string::npos) << Record();
  EXPECT_TRUE(fs::exists(dir_ / "collector" / "inv.dat"));
  EXPECT_TRUE(Files(dir_ / "disk").empty()) << ::testing::PrintToString(Files(dir_ / "disk"));
  Free();
  EXPECT_EQ(RunSingleScan({}, ini), 0) << Log();
  EXPECT_NE(Record().find("done inv"), std::string::npos) << Record();
}

}  // namespace
