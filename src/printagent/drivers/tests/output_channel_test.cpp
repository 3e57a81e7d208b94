// The output channel: files replaced whole, unique files, commands, ports and the sticky
// failure of a destination that stops taking bytes.
#include "printagent/drivers/output_channel.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "port/shared_library.h"
#include "port/testing/private_cupsd.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "runtime/response.h"

namespace {

class OutputChannel : public DriverTest {
 protected:
  int OpenTo(const std::string& outloc) {
    JobState& j = Job();
    j.active.outloc = outloc;
    j.outputstream = kOutputClosed;
    return drivers::OpenOutputDestination(j.outputstream);
  }
  // Pieces around both buffer sizes (4 KiB for devices, 64 KiB otherwise), each of its
  // own bytes, so a piece lost, doubled or moved shows. Some fill a buffer's room to the
  // byte (1 + 4095 a device's, 65535 + 1 a file's), one more than the room follows.
  static std::vector<std::string> Pieces() {
    std::vector<std::string> pieces;
    for (std::size_t n : {1, 4095, 4096, 70000, 3, 65536, 65535, 1, 100}) {
      std::string piece(n, '\0');
      for (std::size_t k = 0; k < n; ++k) piece[k] = static_cast<char>((pieces.size() * 31 + k) % 251);
      pieces.push_back(piece);
    }
    return pieces;
  }
  // A FIFO with its reader already open, so the device can be opened; Drain() then
  // collects what comes until the writer closes it.
  class FifoReader {
   public:
    explicit FifoReader(const std::string& path) {
      ::mkfifo(path.c_str(), 0600);
      fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    }
    ~FifoReader() {
      if (thread_.joinable()) thread_.join();
      if (fd_ >= 0) ::close(fd_);
    }
    // Starts collecting; call once the writer is open.
    void Drain() {
      ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
      thread_ = std::thread([this] {
        char buf[8192];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) bytes_.append(buf, static_cast<std::size_t>(n));
      });
    }
    std::string Bytes() {
      if (thread_.joinable()) thread_.join();
      return bytes_;
    }

   private:
    int fd_ = -1;
    std::thread thread_;
    std::string bytes_;
  };
  static std::vector<std::string> Files(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(OutputChannel, FileIsPutInPlaceOnlyWhenTheJobEndsWell) {
  std::filesystem::create_directory(Path("out"));
  ASSERT_EQ(OpenTo(Path("out/job.prn")), 1) << LogText();
  EXPECT_EQ(Job().outputstream, kOutputViaPort);
  const std::string bytes("\x1b" "E\0binary\r\n", 11);
  ASSERT_EQ(drivers::WriteOutput(bytes.data(), bytes.size()), 0);
  // Nothing under the final name while the job runs.
  EXPECT_FALSE(std::filesystem::exists(Path("out/job.prn")));
  ASSERT_EQ(drivers::CloseOutputDestination(), 0) << LogText();
  EXPECT_EQ(Read(Path("out/job.prn")), bytes);
  EXPECT_EQ(Files(Path("out")), std::vector<std::string>{"job.prn"});
  EXPECT_EQ(Job().OutputFileName.value_or(""), Path("out/job.prn"));

  // A failed job leaves the earlier file as it was and no temporary file beside it.
  ASSERT_EQ(OpenTo(Path("out/job.prn")), 1);
  ASSERT_EQ(drivers::WriteOutput("half", 4), 0);
  drivers::AbandonOutputDestination();
  EXPECT_EQ(drivers::CloseOutputDestination(), 0);
  EXPECT_EQ(Read(Path("out/job.prn")), bytes);
  EXPECT_EQ(Files(Path("out")), std::vector<std::string>{"job.prn"});
}

TEST_F(OutputChannel, UniqueFilesInADirectory) {
  std::filesystem::create_directory(Path("spool"));
  struct Case {
    std::string suffix;
    uint32_t flags;
    std::string ext;
  } cases[] = {{",u.prn", 0, ".prn"}, {",U", 0, ".tmp"}, {",u", kFlagFaxMode, ".fx"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Job().deviceFlags = cases[i].flags;
    Job().active.TempPrefix = "zz";
    ASSERT_EQ(OpenTo(Path("spool") + cases[i].suffix), 1) << "case " << i << LogText();
    const std::string name = Job().active.outloc.value_or("");
    EXPECT_EQ(Job().OutputFileName.value_or(""), name) << "case " << i;
    EXPECT_EQ(std::filesystem::path(name).parent_path().string(), Path("spool")) << "case " << i;
    EXPECT_EQ(std::filesystem::path(name).filename().string().substr(0, 2), "zz") << "case " << i;
    EXPECT_EQ(std::filesystem::path(name).extension().string(), cases[i].ext) << "case " << i;
    ASSERT_EQ(drivers::WriteOutput("abc", 3), 0);
    ASSERT_EQ(drivers::CloseOutputDestination(), 0) << "case " << i;
    EXPECT_EQ(Read(name), "abc") << "case " << i;
  }
  EXPECT_EQ(Files(Path("spool")).size(), 3u);
  // No file holds the name until the close links the output there, and an abandoned one
  // never gets it.
  ASSERT_EQ(OpenTo(Path("spool") + ",u.prn"), 1);
  EXPECT_EQ(Files(Path("spool")).size(), 3u);
  drivers::AbandonOutputDestination();
  drivers::CloseOutputDestination();
  EXPECT_EQ(Files(Path("spool")).size(), 3u);
  // A file that took the name meanwhile is never replaced: the close fails, naming it.
  ASSERT_EQ(OpenTo(Path("spool") + ",u.prn"), 1);
  const std::string taken = Job().active.outloc.value_or("");
  std::ofstream(taken) << "theirs";
  ASSERT_EQ(drivers::WriteOutput("abc", 3), 0);
  EXPECT_EQ(drivers::CloseOutputDestination(), -8);
  EXPECT_EQ(Read(taken), "theirs");
  EXPECT_NE(LogText().find("[275]The output file " + taken + " cannot be written: File exists"), std::string::npos)
      << LogText();
  EXPECT_EQ(Files(Path("spool")).size(), 4u);
  // A directory that does not exist: message -275 with the location and the reason.
  EXPECT_EQ(OpenTo(Path("nodir") + ",u"), 0);
  EXPECT_TRUE(Reported(-275));
  EXPECT_NE(LogText().find("[275]The output file " + Path("nodir") + "/zz*."), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("cannot be written: No such file or directory"), std::string::npos) << LogText();
}

// The PDF preparation text is this process's own: held in memory while it is small, so a
// job of a few pages makes no file; past the limit it goes to a file made in the temporary
// directory and written where it was made, never renamed over a name (which would make the
// file system write out a file that is removed once the PDF is made).
TEST_F(OutputChannel, PdfPreparationTextIsHeldThenWrittenWhereItsFileWasMade) {
  struct TempDir {
    explicit TempDir(const std::string& dir) { ::setenv("TMPDIR", dir.c_str(), 1); }
    ~TempDir() { ::unsetenv("TMPDIR"); }
  };
  std::filesystem::create_directory(Path("spool"));
  std::filesystem::create_directory(Path("tmp"));
  Job().OutputLanguage = kLangPDF;
  std::string large;
  for (std::size_t k = 0; large.size() <= 2 * drivers::kHeldPreparation; ++k) large += "q " + std::to_string(k) + " Td\n";
  struct Case {
    std::string tmp;
    std::string text;
    bool made;     // a file in the temporary directory
    int close;     // what the close gives
  } cases[] = {
      {"tmp", "![HEDR] 0\n", false, 0},
      {"notmp", "![HEDR] 0\n", false, 0},  // the directory is never looked at
      {"tmp", "![HEDR] 0\n" + large, true, 0},
      {"notmp", "![HEDR] 0\n" + large, false, -8},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    UseIni("");
    Job().OutputLanguage = kLangPDF;
    TempDir tmp(Path(cases[i].tmp));
    ASSERT_EQ(OpenTo(Path("spool") + ",u.pdf"), 1) << LogText();
    const std::string& text = cases[i].text;
    // In pieces, so that the file is made midway and written on.
    ino_t made = 0;
    int written = 0;
    for (std::size_t at = 0; at < text.size() && written == 0; at += 100000) {
      written = drivers::WriteOutput(text.data() + at, std::min<std::size_t>(100000, text.size() - at));
      if (cases[i].made && made == 0 && !OpenFilesIn(Path("tmp")).empty()) made = OpenFilesIn(Path("tmp"))[0];
    }
    EXPECT_EQ(drivers::CloseOutputDestination() != 0 ? -8 : 0, cases[i].close) << LogText();
    // The file has no name: a process killed meanwhile leaves nothing there.
    EXPECT_EQ(Files(Path("tmp")), std::vector<std::string>{});
    const std::vector<ino_t> open = OpenFilesIn(Path("tmp"));
    if (cases[i].made) {
      ASSERT_EQ(open.size(), 1u);
      EXPECT_EQ(open[0], made);
      ASSERT_TRUE(Drivers().pdfPrep);
      EXPECT_EQ(Drivers().pdfPrep->path(), Path("tmp") + "/QVMXXXXXX");
    } else {
      EXPECT_TRUE(open.empty());
    }
    if (cases[i].close == 0) {
      EXPECT_EQ(TakePreparationText(), text);
      EXPECT_TRUE(Files(Path("tmp")).empty()) << "the file outlived the job's text";
    } else {
      // The file that could not be made is named, with the reason.
      EXPECT_TRUE(Reported(-276)) << LogText();
      EXPECT_NE(LogText().find(Path("notmp") + "/QVMXXXXXX"), std::string::npos) << LogText();
      EXPECT_FALSE(Drivers().pdfPrep);
    }
  }
}

TEST_F(OutputChannel, CommandsTakeTheOutputOnTheirInput) {
  Job().QueueOptions = "bs=1";
  // The queue options become one more argument of the command; no shell is involved.
  const std::string cmd = "dd of=" + Path("cmd.out") + " status=none,p";
  Job().command.outloc = cmd;
  ASSERT_EQ(OpenTo(cmd), 1) << LogText();
  EXPECT_NE(Job().outputstream, kOutputViaPort);
  EXPECT_NE(Job().outputstream, kOutputClosed);
  ASSERT_EQ(drivers::WriteOutput("through dd\n", 11), 0);
  ASSERT_EQ(drivers::CloseOutputDestination(), 0) << LogText();
  EXPECT_EQ(Read(Path("cmd.out")), "through dd\n");

  // A command that fails fails the job at the close, with the command's end as the reason.
  Job().QueueOptions.reset();
  ASSERT_EQ(OpenTo("false,P"), 1) << LogText();
  EXPECT_EQ(drivers::CloseOutputDestination(), -8);
  EXPECT_TRUE(Reported(-278));
  EXPECT_NE(LogText().find("[278]The output command false failed: the command ended with status 1"), std::string::npos)
      << LogText();

  // A job card may not name a command: the destination is refused.
  Job().job.outloc = "touch " + Path("pwned") + ",p";
  EXPECT_EQ(OpenTo("touch " + Path("pwned") + ",p"), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("pwned")));
  EXPECT_TRUE(Reported(-2));
}

TEST_F(OutputChannel, PortsAreDeviceFilesNamedInTheIni) {
  // Without a device set up, LPT1 is refused; it never becomes a file called LPT1.
  EXPECT_EQ(OpenTo(""), 0);
  EXPECT_TRUE(Reported(-2));
  EXPECT_NE(LogText().find("LPT1"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path("LPT1")));

  UseIni("[Ports]\nLPT1=/dev/null\nPRN=/dev/null\n");
  for (const char* name : {"LPT1", "lpt1:", "PRN"}) {
    ASSERT_EQ(OpenTo(name), 1) << name << LogText();
    EXPECT_EQ(drivers::WriteOutput("x", 1), 0) << name;
    EXPECT_EQ(drivers::CloseOutputDestination(), 0) << name;
  }
  EXPECT_TRUE(drivers::IsDeviceName("COM2"));
  EXPECT_FALSE(drivers::IsDeviceName("nul"));
  EXPECT_FALSE(drivers::IsDeviceName("LPTX"));
  EXPECT_FALSE(drivers::IsDeviceName("COM12"));
}

// A device that stops taking bytes fails the job: every later write fails at once and the
// close says so; the failure never turns into success.
TEST_F(OutputChannel, FailedWritesAreSticky) {
  UseIni("[Ports]\nLPT2=/dev/full\n");
  ASSERT_EQ(OpenTo("LPT2"), 1) << LogText();
  const std::string block(3000, 'x');
  int first = 0;
  for (int i = 0; i < 4 && first == 0; ++i) first = drivers::WriteOutput(block.data(), block.size());
  EXPECT_EQ(first, -99);
  EXPECT_TRUE(Reported(-8));
  EXPECT_TRUE(Reported(-400));
  EXPECT_TRUE(drivers::JobOutputFailed());
  EXPECT_EQ(drivers::WriteOutput("y", 1), -99);
  EXPECT_EQ(drivers::CloseOutputDestination(), -8);
}

// Every byte reaches a file, a device and a command in the order written, whatever
// the writes' sizes; a job that fails still gives the device and the command what it
// wrote before (its file is dropped whole, as above).
TEST_F(OutputChannel, BuffersLoseAndReorderNothing) {
  const std::vector<std::string> pieces = Pieces();
  std::string all;
  for (const std::string& piece : pieces) all += piece;
  enum Kind { kFile, kDevice, kCommand };
  struct Case {
    Kind kind;
    bool fails;
  } cases[] = {{kFile, false}, {kDevice, false}, {kCommand, false}, {kDevice, true}, {kCommand, true}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string target = Path("sink" + std::to_string(i));
    std::optional<FifoReader> fifo;
    std::string outloc = target;
    if (cases[i].kind == kDevice) fifo.emplace(target);
    if (cases[i].kind == kCommand) {
      outloc = "dd of=" + target + " status=none,p";
      Job().command.outloc = outloc;
    }
    ASSERT_EQ(OpenTo(outloc), 1) << "case " << i << LogText();
    if (fifo) fifo->Drain();
    // No early return from here on: the FIFO's reader ends only when the close ends it.
    for (const std::string& piece : pieces)
      EXPECT_EQ(drivers::WriteOutput(piece.data(), piece.size()), 0) << "case " << i;
    if (cases[i].fails) drivers::AbandonOutputDestination();
    EXPECT_EQ(drivers::CloseOutputDestination(), 0) << "case " << i << LogText();
    const std::string got = fifo ? fifo->Bytes() : Read(target);
    EXPECT_EQ(got.size(), all.size()) << "case " << i;
    EXPECT_TRUE(got == all) << "case " << i;
    Job().command.outloc.reset();
  }
}

// A destination that fails is reported with the system's reason and the close fails the
// job with -8, also when the failure only shows at the close, when the last buffered bytes
// go out: a device with -400 and -8; a command by its name (-278); a file by its name
// (-275), not as a device.
TEST_F(OutputChannel, FailuresAreReportedWhenTheBufferIsSent) {
  const std::vector<std::string> pieces = Pieces();
  struct Case {
    std::string outloc;
    std::size_t pieces;  // how many are written
    bool failsEarly;     // a write fails already
    std::vector<std::string> said;  // in the log
  } cases[] = {
      {"LPT2", 1, false, {"[400]", "[8]"}},  // a few bytes to /dev/full: the close fails
      {"LPT2", pieces.size(), true, {"[400]", "[8]"}},
      {"true,p", pieces.size(), true, {"[278]The output command true failed: Broken pipe", "[8]"}},  // reads nothing
      // A file past the size limit.
      {Path("limited.prn"), pieces.size(), true,
       {"[275]The output file " + Path("limited.prn") + " cannot be written: File too large"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("[Ports]\nLPT2=/dev/full\n");
    if (cases[i].outloc.ends_with(",p")) Job().command.outloc = cases[i].outloc;
    // A file larger than 100 KiB cannot be written: write() fails with EFBIG.
    const bool limited = cases[i].outloc.ends_with(".prn");
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (limited) {
      rlimit small = saved;
      small.rlim_cur = 100 * 1024;
      ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ASSERT_EQ(OpenTo(cases[i].outloc), 1) << "case " << i << LogText();
    int first = 0;
    for (std::size_t k = 0; k < cases[i].pieces && first == 0; ++k)
      first = drivers::WriteOutput(pieces[k].data(), pieces[k].size());
    EXPECT_EQ(first, cases[i].failsEarly ? -99 : 0) << "case " << i;
    EXPECT_EQ(drivers::CloseOutputDestination(), -8) << "case " << i;
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(drivers::JobOutputFailed()) << "case " << i;
    const std::string log = LogText();
    for (const std::string& text : cases[i].said) EXPECT_NE(log.find(text), std::string::npos) << "case " << i << log;
    if (limited) {
      EXPECT_EQ(log.find("[8]"), std::string::npos) << "case " << i << log;
    }
    if (limited) {
      EXPECT_FALSE(std::filesystem::exists(cases[i].outloc)) << "case " << i;
    }
    Job().command.outloc.reset();
  }
}

TEST_F(OutputChannel, QueueSuffix) {
  struct Case {
    std::string in;
    int result;
    std::string out;
  } cases[] = {{"laser/Q", 1, "laser"}, {"laser/q", 1, "laser"}, {"laser/Q x", 1, "laser"},
               {"laser", 0, "laser"},   {"a/b/Qx", 0, "a/b/Qx"}, {"/Q", 1, ""}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string name = cases[i].in;
    EXPECT_EQ(drivers::PortStripQueueSuffix(name), cases[i].result) << "case " << i;
    EXPECT_EQ(name, cases[i].out) << "case " << i;
  }
  Job().mdfname = "invoice";
  EXPECT_EQ(drivers::PortSpoolDocName(), "invoice");
  UseIni("[Windows]\nSpoolFileName=" + std::string(40, 'n') + "\n");
  EXPECT_EQ(drivers::PortSpoolDocName(), std::string(31, 'n'));
}

// Without libcups a name that may be a queue's is neither printed to nor taken for a
// file: the job fails and says which library is missing.
TEST_F(OutputChannel, AQueueNameWithoutTheSpoolerLibraryFails) {
  port::ScopedLibraryRefusal refused("libcups");
  const char* cases[] = {"laser/Q", "laser"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    EXPECT_EQ(OpenTo(cases[i]), 0) << "case " << i;
    EXPECT_TRUE(Reported(-3042)) << "case " << i << LogText();
    EXPECT_NE(LogText().find("library libcups.so."), std::string::npos) << "case " << i << LogText();
    EXPECT_FALSE(std::filesystem::exists("laser")) << "case " << i;
  }
}

TEST_F(OutputChannel, WriterDropsAndRedirects) {
  ASSERT_EQ(OpenTo(Path("w.out")), 1);
  EXPECT_EQ(drivers::WriteOutput(nullptr, 5), 0);
  EXPECT_EQ(drivers::WriteOutput("abc", 0), 0);
  Job().outputSuppressed = 1;  // a page outside the print ranges
  EXPECT_EQ(drivers::WriteOutput("dropped", 7), 0);
  Job().outputSuppressed = 0;
  EXPECT_EQ(drivers::WriteOutputString("a\0b"), 0);
  // The PDF form resource file selected but not open: every write fails.
  drivers::SelectPdfResourceFile(true);
  EXPECT_EQ(drivers::WriteOutput("r", 1), -99);
  drivers::SelectPdfResourceFile(false);
  EXPECT_EQ(drivers::WriteOutput(std::string("\0z", 2).data(), 2), 0);
  ASSERT_EQ(drivers::CloseOutputDestination(), 0);
  EXPECT_EQ(Read(Path("w.out")), std::string("a\0z", 3));
}

// A plain name without its full path is written under [Paths] OutputPath, never in the
// current directory: "..", as a job card could give it, may not climb out of it, and a
// full path stays as it is. What is checked is the bytes in the file the name gives. The
// names hold a blank or a directory, so that no scheduler is asked for them as queues.
TEST_F(OutputChannel, PlainNamesAreWrittenUnderTheOutputDirectory) {
  const std::string out = Path("out");
  for (const char* d : {"out/sub", "out/spool"}) std::filesystem::create_directories(Path(d));
  UseIni("[Paths]\nOutputPath=" + out + "\n");
  struct Case {
    std::string outloc;
    std::string file = {};     // where the bytes are, below the test directory; empty: refused
    std::string refusal = {};  // the log's message of a refused name
  } cases[] = {
      {.outloc = "job one.prn", .file = "out/job one.prn"},
      {.outloc = "sub/../job2.prn", .file = "out/job2.prn"},
      {.outloc = "sub\\job3.prn", .file = "out/sub/job3.prn"},
      {.outloc = Path("abs.prn"), .file = "abs.prn"},
      {.outloc = "spool,u.prn", .file = "out/spool"},  // a unique name in that directory
      {.outloc = "../up.prn", .refusal = "[3045]The output file ../up.prn is not written: it lies outside the "
                                         "output directory " + out + " ([Paths] OutputPath)."},
      {.outloc = "sub/../../up.prn", .refusal = "[3045]The output file sub/../../up.prn is not written"},
      {.outloc = "..,u.prn", .refusal = "[3045]The output file .. is not written"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    UseIni("[Paths]\nOutputPath=" + out + "\n");
    const std::string bytes = "job " + std::to_string(i) + "\n";
    if (!c.refusal.empty()) {
      EXPECT_EQ(OpenTo(c.outloc), 0) << "case " << i;
      EXPECT_NE(LogText().find(c.refusal), std::string::npos) << "case " << i << LogText();
      EXPECT_FALSE(Reported(-2)) << "case " << i << LogText();
      EXPECT_FALSE(std::filesystem::exists(Path("up.prn"))) << "case " << i;
      continue;
    }
    ASSERT_EQ(OpenTo(c.outloc), 1) << "case " << i << LogText();
    ASSERT_EQ(drivers::WriteOutput(bytes.data(), bytes.size()), 0) << "case " << i;
    ASSERT_EQ(drivers::CloseOutputDestination(), 0) << "case " << i << LogText();
    std::string file = Path(c.file);
    if (std::filesystem::is_directory(file)) {
      ASSERT_EQ(Files(file).size(), 1u) << "case " << i;
      file += "/" + Files(file)[0];
    }
    // The response names the file where it is.
    EXPECT_EQ(Job().OutputFileName.value_or(""), file) << "case " << i;
    EXPECT_EQ(Read(file), bytes) << "case " << i;
    Job().OutputFileName.reset();
  }
  // Nothing of any job in the current directory but the absolute one.
  EXPECT_EQ(Files(Path("")), (std::vector<std::string>{"abs.prn", "drivers.log", "out", "qvmerge.ini"}));
}

// A name a queue could have, which the scheduler has no queue of, is written as a file, and
// the log names the file; written as NAME/Q it is a queue that must exist: the job fails.
TEST_F(OutputChannel, AQueueNameThatBecameAFileIsNamed) {
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  const std::string out = Path("out");
  std::filesystem::create_directories(out);
  UseIni("[Paths]\nOutputPath=" + out + "\n");
  ASSERT_EQ(OpenTo("forms"), 1) << LogText();
  ASSERT_EQ(drivers::WriteOutput("x", 1), 0);
  ASSERT_EQ(drivers::CloseOutputDestination(), 0) << LogText();
  EXPECT_EQ(Read(out + "/forms"), "x");
  EXPECT_NE(LogText().find("[3046]No print queue is named forms, so the output is written to the file " + out +
                           "/forms (a location written as NAME/Q is a print queue that must exist)."),
            std::string::npos)
      << LogText();
  UseIni("[Paths]\nOutputPath=" + out + "\n");
  EXPECT_EQ(OpenTo("other/Q"), 0) << LogText();
  EXPECT_FALSE(std::filesystem::exists(out + "/other"));
}

// Without an output directory a plain name is the current directory's, as for a run by
// hand; a task of a job server that keeps its outcome runs in the server's collector,
// where the job would leave its output among the data files: the job fails naming the
// file and the key, and makes no file. An output directory that is itself relative is
// the collector's again. A full path prints either way. (Names no queue can have, as
// above.)
TEST_F(OutputChannel, UnderAJobServerAPlainNameNeedsAnOutputDirectory) {
  struct Case {
    bool server;
    std::string ini = {};
    std::string outloc;
    std::string file = {};     // the file that gets the bytes; empty: the job fails
    std::string refusal = {};  // the start of the log's message
  } cases[] = {
      {.server = false, .outloc = "by hand.prn", .file = "by hand.prn"},
      {.server = true, .outloc = Path("full.prn"), .file = "full.prn"},
      {.server = true, .outloc = "task one.prn", .refusal = "[3044]The output file task one.prn is not written: the job "
                                                         "server runs the print agent in its collector, so the file "
                                                         "needs its full path, or [Paths] OutputPath a full path"},
      {.server = true, .outloc = ",u.prn", .refusal = "[3044]The output file . is not written"},
      {.server = true, .ini = "[Paths]\nOutputPath=rel\n", .outloc = "task one.prn",
       .refusal = "[3044]The output file rel/task one.prn is not written"},
  };
  std::filesystem::create_directory(Path("rel"));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    UseIni(c.ini);
    RspSetOutcomeKept(c.server);
    if (!c.refusal.empty()) {
      EXPECT_EQ(OpenTo(c.outloc), 0) << "case " << i;
      EXPECT_NE(LogText().find(c.refusal), std::string::npos) << "case " << i << LogText();
      EXPECT_FALSE(Reported(-2)) << "case " << i << LogText();
      EXPECT_FALSE(std::filesystem::exists(Path("task one.prn"))) << "case " << i;
      EXPECT_TRUE(std::filesystem::is_empty(Path("rel"))) << "case " << i;
      continue;
    }
    ASSERT_EQ(OpenTo(c.outloc), 1) << "case " << i << LogText();
    ASSERT_EQ(drivers::WriteOutput("printed\n", 8), 0) << "case " << i;
    ASSERT_EQ(drivers::CloseOutputDestination(), 0) << "case " << i << LogText();
    EXPECT_EQ(Read(Path(c.file)), "printed\n") << "case " << i;
  }
  EXPECT_EQ(Files(Path("")), (std::vector<std::string>{"by hand.prn", "drivers.log", "full.prn", "qvmerge.ini", "rel"}));
}

}  // namespace
