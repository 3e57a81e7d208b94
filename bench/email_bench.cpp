// The SMTP/POP3 transport: reading a 20 MB message with a 15 MB base64 attachment (MB/s
// and the process's peak memory) beside Python's email.message_from_binary_file; sending
// 100 messages with a 100 KB attachment to a private OpenSMTPD (messages/s) beside msmtp
// with the same message file; listing and retrieving 1,000 messages from a private Dovecot
// (messages/s) beside mpop.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "lib/email/plugins/pop/mime_decode.h"
#include "lib/email/plugins/pop/mime_part.h"
#include "lib/email/plugins/pop/pop_env.h"
#include "lib/email/plugins/pop/smtp_client.h"
#include "lib/platform/qvprefhandler.h"
#include "port/process.h"
#include "port/testing/private_mail.h"

namespace {

namespace fs = std::filesystem;

// KiB on Linux, and the highest value since the process started, so it includes whatever ran
// before the caller.
long EmailPeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The fixed seed gives the same bytes on each run, which keeps message sizes and encodings
// comparable. Each character is the low byte of one generator value.
std::string EmailRandomBytes(std::size_t n) {
  std::mt19937_64 gen(53);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

// The 20 MB message: a text part and a 15 MB attachment in base64, CR LF line ends as a
// POP3 retrieval gives them; written once.
const std::string& EmailBigMessage() {
  static std::string message;
  if (!message.empty()) return message;
  // 15 MiB of data become 20 MiB of base64 characters before line ends. The reserve adds one byte
  // for every 76, room for the CR put in at each line end, so the string need not grow while it is
  // filled.
  std::string b64 = qvEmBase64Encode(EmailRandomBytes(15u << 20), true), crlf;
  crlf.reserve(b64.size() * 77 / 76 + 16);
  // Turns each bare LF of the encoder into CR LF and copies the other characters unchanged.
  for (char c : b64) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // The first empty line ends the message headers, and BM_MimeRead20MB splits there. Each part
  // then opens with --BB and its own headers, and --BB-- closes the multipart.
  message = "From: a@example.org\r\nTo: b@example.org\r\nSubject: big\r\nMIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=\"BB\"\r\n\r\n--BB\r\nContent-Type: text/plain\r\n\r\n" +
            std::string(4u << 20, 'x') + "\r\n--BB\r\nContent-Type: application/octet-stream; name=\"big.bin\"\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n" + crlf + "\r\n--BB--\r\n";
  return message;
}

const std::string& EmailBigMessageFile() {
  static std::string path;
  if (!path.empty()) return path;
  path = (fs::temp_directory_path() / "qv_email_bench_20mb.eml").string();
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before its path is returned.
  std::ofstream(path, std::ios::binary) << EmailBigMessage();
  return path;
}

// Returns the exit code of the program, or -1 when it could not be started, did not finish within
// the wait or left no exit status. Callers therefore treat any nonzero value as failure. A
// negative stdinFd means no descriptor is passed for standard input.
int EmailRun(const std::vector<std::string>& argv, int stdinFd = -1) {
  int e = 0;
  auto p = stdinFd >= 0 ? port::Process::Spawn(argv, e, stdinFd) : port::Process::Spawn(argv, e);
  if (!p || !p->Wait(600000) || !p->Exit()) return -1;
  return p->Exit()->code;
}

void BM_MimeRead20MB(benchmark::State& state) {
  const std::string& message = EmailBigMessage();
  const std::size_t split = message.find("\r\n\r\n");
  // The header keeps the CR LF of its last line and the body starts after the empty line. With "A:
  // 1", CR LF CR LF, "body", split is 4, so the header is the first 6 characters and the body
  // starts at 8.
  const std::string header = message.substr(0, split + 2), body = message.substr(split + 4);
  for (auto _ : state) {
    // The record and the part are new for each iteration, so attachments do not pile up from pass
    // to pass. Both read the same header block, then Process takes the body and is handed the
    // record to fill.
    qvEmMailRecord record;
    record.ParseHeaders(header);
    qvEmMimePart top;
    top.Read(header);
    top.Process(body, record, 64u << 20);
    benchmark::DoNotOptimize(record.attachments.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
  state.counters["peak_MB"] = static_cast<double>(EmailPeakKb()) / 1024;
}

void BM_PythonEmailRead20MB(benchmark::State& state) {
  const std::string& file = EmailBigMessageFile();
  // Calling get_payload with decode=True makes Python undo the base64 as well, so both sides do
  // the decoding. The figure also includes starting the interpreter.
  const char* script =
      "import email,resource,sys\n"
      "m=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
      "[p.get_payload(decode=True) for p in m.walk() if not p.is_multipart()]\n";
  for (auto _ : state)
    if (EmailRun({"python3", "-c", script, file}) != 0) state.SkipWithError("python3 failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(file)));
}

// An environment over settings written to a file of its own.
struct EmailBenchEnv {
  explicit EmailBenchEnv(const std::map<std::string, std::string>& settings) {
    // The process id keeps parallel runs apart. Two of these objects alive in one process would
    // share the file, so the benchmarks hold one at a time.
    ini = (fs::temp_directory_path() / ("qv_email_bench_" + std::to_string(::getpid()) + ".ini")).string();
    std::ofstream out(ini);
    out << "[SMTP/POP3]\n";
    for (const auto& [k, v] : settings) out << k << "=" << v << "\n";
    // Closed before the preference handler opens the same path, so that it finds the settings
    // complete.
    out.close();
    prefs = std::make_unique<qvIniPrefHandler>(ini);
    env = std::make_unique<qvEmPOP3Env>(prefs.get());
    env->Initialize();
  }
  ~EmailBenchEnv() {
    // The environment was given a raw pointer to prefs, so it goes first, while the handler and
    // the settings file still exist.
    env.reset();
    fs::remove(ini);
  }
  std::string ini;
  std::unique_ptr<qvIniPrefHandler> prefs;
  std::unique_ptr<qvEmPOP3Env> env;
};

// 100 KiB of fixed bytes, written on the first call. Both sending benchmarks attach this same
// file.
const std::string& EmailAttachmentFile() {
  static std::string path;
  if (!path.empty()) return path;
  path = (fs::temp_directory_path() / "qv_email_bench_100k.bin").string();
  std::ofstream(path, std::ios::binary) << EmailRandomBytes(100 << 10);
  return path;
}

void BM_SmtpSend100(benchmark::State& state) {
  // Declared before the environment, so it is destroyed after it and the server is still there
  // while the client shuts down.
  port::PrivateSmtpd smtpd;
  if (!smtpd.ok()) {
    state.SkipWithError(smtpd.error().c_str());
    return;
  }
  EmailBenchEnv bench({{"SMTPServer", "127.0.0.1:" + std::to_string(smtpd.port())}, {"MIME", "yes"},
                  {"SenderAddress", "a@example.org"}});
  // The usage is set before Logon, and both happen once outside the timed loop. The figure covers
  // building and sending the documents.
  bench.env->Usage(qvEmEnv::kUsageSendOnly);
  const qvString password(u"x");
  bench.env->Logon(nullptr, &password);
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      qvEmDoc* doc = bench.env->NewDoc();
      doc->Recipients(qvEmTo).Add(qvString("b@example.org"), nullptr);
      doc->SetProperty(qvEmSubject, qvString("bench"));
      doc->SetProperty(qvEmText, qvString("text\n"));
      doc->Attachments().Add(qvFileId(qvString(EmailAttachmentFile().c_str())), 0, nullptr);
      bench.env->Send(doc);
      // Gives up the reference held since NewDoc, once Send has returned; doc must not be used
      // after this.
      doc->RemoveRef();
    }
  }
  state.counters["messages_per_s"] = benchmark::Counter(100.0 * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}

// Renders the message once, before timing, and then starts one msmtp process for each of the 100
// messages, so process start and connection setup are part of every send.
void BM_MsmtpSend100(benchmark::State& state) {
  port::PrivateSmtpd smtpd;
  if (!smtpd.ok()) {
    state.SkipWithError(smtpd.error().c_str());
    return;
  }
  // The same message as the transport writes it.
  qvEmMailRecord m;
  m.sender = "a@example.org";
  m.to.push_back(qvString("b@example.org"));
  m.subject = "bench";
  m.text = "text\n";
  std::ifstream in(EmailAttachmentFile(), std::ios::binary);
  m.attachments.push_back({qvString("a.bin"), std::string(std::istreambuf_iterator<char>(in), {}), {}});
  const std::string file = (fs::temp_directory_path() / "qv_email_bench_msmtp.eml").string();
  std::ofstream(file, std::ios::binary) << qvEmMessageText(m, 1, std::time(nullptr));
  // Authentication and TLS are off because the server is local. The recipient comes from the
  // command line and the message from standard input.
  const std::vector<std::string> argv = {"msmtp", "--host=127.0.0.1", "--port=" + std::to_string(smtpd.port()),
                                         "--auth=off", "--tls=off", "--from=a@example.org", "b@example.org"};
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      // Opened again for each message because msmtp reads its input to the end. A shared
      // descriptor would keep its offset there and give the second run an empty message.
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      const int rc = EmailRun(argv, fd);
      ::close(fd);
      if (rc != 0) {
        state.SkipWithError("msmtp failed");
        return;
      }
    }
  }
  state.counters["messages_per_s"] = benchmark::Counter(100.0 * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
  fs::remove(file);
}

// A private Dovecot with 1,000 messages of about 2 KB for "jo".
struct EmailBenchMailbox {
  // Any failed step returns early and leaves ok false, which the benchmarks check before they
  // start. The filler letter cycles through the alphabet, so message 27 has a body of 2,000 b's.
  EmailBenchMailbox() {
    if (!dovecot.ok() || !dovecot.AddUser("jo", "pw")) return;
    for (int i = 0; i < 1000; ++i)
      if (!dovecot.Deliver("jo", "From: a@example.org\nTo: jo@example.org\nSubject: message " + std::to_string(i) +
                                     "\n\n" + std::string(2000, 'a' + i % 26) + "\n"))
        return;
    ok = true;
  }
  port::PrivateDovecot dovecot;
  bool ok = false;
};

void BM_Pop3ListRetrieve1000(benchmark::State& state) {
  EmailBenchMailbox box;
  if (!box.ok) {
    state.SkipWithError(box.dovecot.error().c_str());
    return;
  }
  for (auto _ : state) {
    // A new environment per iteration, so writing the settings, logging on and logging off are
    // timed together with the listing and the retrieval.
    EmailBenchEnv bench({{"POP3Server", "127.0.0.1:" + std::to_string(box.dovecot.port())}, {"UserName", "jo"}});
    const qvString password(u"pw");
    bench.env->Logon(nullptr, &password);
    qvPtrArray<qvEmDoc*> docs;
    bench.env->Folder(qvEmInbox)->ListDocs(docs);
    // Each document is released as soon as its text has been read, so the pointers in docs are
    // stale after this loop. The check further down uses just the count of the array.
    for (uint32_t i = 0; i < docs.Count(); ++i) {
      qvString text;
      docs[i]->GetProperty(qvEmText, text);
      benchmark::DoNotOptimize(text.Length());
      docs[i]->RemoveRef();
    }
    bench.env->Logoff();
    // A short listing would otherwise pass as a faster run, since the rate below assumes 1,000
    // messages per iteration.
    if (docs.Count() != 1000) state.SkipWithError("not every message was listed");
  }
  state.counters["messages_per_s"] = benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}

void BM_MpopRetrieve1000(benchmark::State& state) {
  EmailBenchMailbox box;
  if (!box.ok) {
    state.SkipWithError(box.dovecot.error().c_str());
    return;
  }
  const fs::path work = fs::temp_directory_path() / ("qv_email_bench_mpop_" + std::to_string(::getpid()));
  for (auto _ : state) {
    state.PauseTiming();
    // With --keep=on the messages stay on the server and mpop notes the ones it has fetched in the
    // uidls file. Unless that file is deleted, a further iteration would find nothing new to
    // retrieve. The cleanup is kept out of the timing.
    fs::remove_all(work);
    // A maildir needs these three subdirectories, and they are made before mpop is told to deliver
    // there.
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(work / "box" / sub);
    state.ResumeTiming();
    // The password comes from a command, so mpop does not stop to ask for one.
    const int rc = EmailRun({"mpop", "--host=127.0.0.1", "--port=" + std::to_string(box.dovecot.port()),
                             "--auth=user", "--user=jo", "--passwordeval=echo pw", "--tls=off", "--keep=on", "--quiet",
                             "--uidls-file=" + (work / "uidls").string(), "--delivery=maildir," + (work / "box").string()});
    if (rc != 0) state.SkipWithError("mpop failed");
  }
  fs::remove_all(work);
  state.counters["messages_per_s"] = benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}

// Wall-clock time is used because much of the work is done in servers and child processes, whose
// CPU time does not appear in that of this process.
BENCHMARK(BM_MimeRead20MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PythonEmailRead20MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SmtpSend100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_MsmtpSend100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Pop3ListRetrieve1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_MpopRetrieve1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
