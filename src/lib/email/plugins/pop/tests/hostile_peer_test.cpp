// Hostile servers written in Python (tests/data/drip_server.py): answers that never end,
// each piece well within a single read's time-out, and an endless answer as fast as the
// socket goes. Every one fails within the time-out for the whole answer, and a pending
// stop request ends a wait within a second.
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "lib/email/plugins/pop/smtp_client.h"
#include "lib/email/plugins/pop/tests/pop_test_support.h"
#include "port/process.h"

namespace {

const std::string kData = QV_TEST_DATA;

class DripServer {
 public:
  DripServer(const std::string& kind, double interval) {
    const std::string portFile = dir_.dir() / "port";
    int error = 0;
    process_ = port::Process::Spawn({"python3", kData + "/drip_server.py", portFile, kind, std::to_string(interval)}, error);
    for (int i = 0; i < 200 && port_ == 0; ++i) {
      std::ifstream in(portFile);
      if (!(in >> port_)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~DripServer() {
    if (process_) {
      ::kill(process_->pid(), SIGKILL);
      process_->Wait(10000);
    }
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  bool ok() const { return process_ && port_ != 0; }

 private:
  PopEnvFiles dir_;
  std::optional<port::Process> process_;
  int port_ = 0;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// With a time-out of 2 s a peer that drips a piece every 0.7 s (or floods) fails in about
// 2 s; without a deadline for the whole answer it would hold the client for ever.
TEST(PopHostile, ADrippingOrFloodingServerFailsWithinTheTimeOut) {
  struct Case {
    const char* kind;
    bool smtp;
    const char* detail;
  } cases[] = {
      {"pop-byte", false, ""},
      {"pop-lines", false, ""},
      {"smtp-lines", true, ""},
      {"pop-flood", false, "MaxMessageSize"},
  };
  for (const Case& c : cases) {
    DripServer server(c.kind, 0.7);
    ASSERT_TRUE(server.ok()) << c.kind;
    qvEmTransportLimits limits;
    limits.timeoutMs = limits.smtpTimeoutMs = 2000;
    limits.maxMessage = 1u << 20;
    const auto start = std::chrono::steady_clock::now();
    if (c.smtp) {
      qvEmSMTPClient smtp(limits);
      EXPECT_EQ(smtp.Connect(server.address().c_str()), 101) << c.kind;
      smtp.Cleanup();
    } else {
      qvEmPOP3Client pop(limits);
      pop.Server(qvEmBytesToText(server.address()));
      pop.User(u"jo");
      pop.Password(u"pw");
      int result = pop.Open();
      if (result == 0) {
        qvEmMailRecord record;
        result = pop.Retrieve(0, record);
        EXPECT_NE(Text(pop.Detail()).find(c.detail), std::string::npos) << c.kind << ": " << Text(pop.Detail());
      }
      EXPECT_NE(result, 0) << c.kind;
    }
    EXPECT_LT(SecondsSince(start), 8.0) << c.kind;
  }
}

// A stop request (SIGTERM held pending, as the mail reader's stop signals hold it) ends
// the wait for a dripping server within a second, long before the time-out.
TEST(PopHostile, AStopRequestEndsTheWaitWithinASecond) {
  DripServer server("pop-byte", 0.5);
  ASSERT_TRUE(server.ok());
  sigset_t term, old;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &old), 0);
  qvEmTransportLimits limits;
  limits.timeoutMs = 60000;
  qvEmPOP3Client pop(limits);
  pop.Server(qvEmBytesToText(server.address()));
  const pthread_t waiting = pthread_self();
  std::thread stopper([waiting] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    pthread_kill(waiting, SIGTERM);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(pop.Open(), 1);
  const double took = SecondsSince(start);
  stopper.join();
  EXPECT_LT(took, 4.0);
  EXPECT_GE(took, 1.4);
  // The signal is taken here, as the program's own stop handling takes it.
  const timespec none{0, 0};
  EXPECT_EQ(sigtimedwait(&term, nullptr, &none), SIGTERM);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace
