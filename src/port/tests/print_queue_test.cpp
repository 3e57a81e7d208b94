// Raw print queues on a private CUPS scheduler: the bytes a job writes reach the printer's
// end (a TCP sink) unchanged; an unknown queue is refused and says so; without libcups no
// queue opens, and the error names the library.
#include "port/print_queue.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "port/shared_library.h"
#include "port/testing/private_cupsd.h"

namespace {

TEST(PrintQueue, RawJobReachesThePrinterUnchanged) {
  port::TcpSink sink;
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  ASSERT_TRUE(cupsd.AddRawQueue("rawq", sink.port())) << cupsd.error() << cupsd.ErrorLog();
  EXPECT_TRUE(port::PrintQueueExists("rawq"));
  EXPECT_FALSE(port::PrintQueueExists("rawqq"));

  // Binary content, NUL bytes and all, in several writes.
  std::string bytes("\x1b%-12345X@PJL\r\n", 15);
  bytes += std::string("\0\x01\xff", 3);
  for (int i = 0; i < 2000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  port::QueueError error;
  std::unique_ptr<port::PrintQueueJob> job = port::PrintQueueJob::Open("rawq", "test job", error);
  ASSERT_TRUE(job) << error.text << cupsd.ErrorLog();
  ASSERT_TRUE(job->Write(bytes.data(), 10, error)) << error.text;
  ASSERT_TRUE(job->Write(bytes.data() + 10, bytes.size() - 10, error)) << error.text;
  ASSERT_TRUE(job->Finish(error)) << error.text;
  EXPECT_GT(job->jobId(), 0);
  job.reset();
  const std::optional<std::string> received = sink.WaitForJobs(1, 60000);
  ASSERT_TRUE(received) << cupsd.ErrorLog();
  EXPECT_EQ(*received, bytes);
}

// The job's bytes wait in a spool file of the temporary directory that has no name while
// they are written, so that a print agent that is killed leaves nothing there; a job
// dropped before its end leaves no job on the server, and the next one is the first the
// printer gets.
TEST(PrintQueue, SpoolFileHasNoNameAndADroppedJobNeverReachesTheServer) {
  port::TcpSink sink;
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  ASSERT_TRUE(cupsd.AddRawQueue("rawq", sink.port())) << cupsd.error() << cupsd.ErrorLog();
  char tmpl[] = "/tmp/qvspool-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string tmp = tmpl;
  setenv("TMPDIR", tmp.c_str(), 1);
  port::QueueError error;
  for (const std::string text : {"dropped job\n", "finished job\n"}) {
    std::unique_ptr<port::PrintQueueJob> job = port::PrintQueueJob::Open("rawq", "doc", error);
    ASSERT_TRUE(job) << error.text;
    ASSERT_TRUE(job->Write(text.data(), text.size(), error)) << error.text;
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << text;
    EXPECT_EQ(job->jobId(), 0) << text;
    if (text == "finished job\n") {
      ASSERT_TRUE(job->Finish(error)) << error.text << cupsd.ErrorLog();
    }
  }
  unsetenv("TMPDIR");
  std::filesystem::remove_all(tmp);
  const std::optional<std::string> received = sink.WaitForJobs(1, 60000);
  ASSERT_TRUE(received) << cupsd.ErrorLog();
  EXPECT_EQ(*received, "finished job\n");
}

// A job created before its bytes is on the server at once; cancelled there (`cancel`)
// it says so and cannot be finished; the next job created and finished is the first the
// printer gets.
TEST(PrintQueue, ACreatedJobCancelledOnTheServerIsStoppedAndNeverPrints) {
  port::TcpSink sink;
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  ASSERT_TRUE(cupsd.AddRawQueue("rawq", sink.port())) << cupsd.error() << cupsd.ErrorLog();
  port::QueueError error;
  for (const std::string text : {"cancelled job\n", "printed job\n"}) {
    std::unique_ptr<port::PrintQueueJob> job = port::PrintQueueJob::Open("rawq", "doc", error);
    ASSERT_TRUE(job) << error.text;
    bool stopped = true;
    ASSERT_TRUE(job->Stopped(stopped, error)) << error.text;
    EXPECT_FALSE(stopped) << "not created yet";
    ASSERT_TRUE(job->Create(error)) << error.text << cupsd.ErrorLog();
    ASSERT_GT(job->jobId(), 0);
    ASSERT_TRUE(job->Write(text.data(), text.size(), error)) << error.text;
    ASSERT_TRUE(job->Stopped(stopped, error)) << error.text;
    EXPECT_FALSE(stopped) << text;
    if (text == "cancelled job\n") {
      ASSERT_EQ(std::system(("cancel " + std::to_string(job->jobId())).c_str()), 0);
      ASSERT_TRUE(job->Stopped(stopped, error)) << error.text;
      EXPECT_TRUE(stopped);
      EXPECT_FALSE(job->Finish(error));
    } else {
      ASSERT_TRUE(job->Finish(error)) << error.text << cupsd.ErrorLog();
    }
  }
  const std::optional<std::string> received = sink.WaitForJobs(1, 60000);
  ASSERT_TRUE(received) << cupsd.ErrorLog();
  EXPECT_EQ(*received, "printed job\n");
}

TEST(PrintQueue, UnknownQueueIsRefused) {
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  port::QueueError error;
  EXPECT_FALSE(port::PrintQueueJob::Open("nosuchqueue", "doc", error));
  EXPECT_EQ(error.step, port::QueueStep::kOpenPrinter);
  EXPECT_TRUE(error.noSuchPrinter) << error.text;
}

TEST(PrintQueue, WithoutTheLibraryNoQueueOpens) {
  port::ScopedLibraryRefusal refused("libcups");
  for (int open = 0; open < 2; ++open) {
    port::QueueError error;
    const bool found = open ? port::PrintQueueJob::Open("rawq", "doc", error) != nullptr
                            : port::PrintQueueExists("rawq", &error);
    EXPECT_FALSE(found) << "open " << open;
    EXPECT_EQ(error.step, port::QueueStep::kLoadLibrary) << "open " << open;
    EXPECT_TRUE(error.library.starts_with("libcups.so.")) << "open " << open << ": " << error.library;
    EXPECT_NE(error.text.find("cannot open shared object file"), std::string::npos) << "open " << open;
  }
}

}  // namespace
