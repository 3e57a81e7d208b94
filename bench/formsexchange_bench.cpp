// The forms exchange: preparing and packing a form with a 1 MB data file and ten 1 MB
// attachments (ms, the process's peak memory) beside tar cf of the same files; sending it
// to a private OpenSMTPD (ms) beside msmtp sending a message of the same attachments;
// walking a 1,000-message inbox holding 100 form messages in batches of 50 (messages/s);
// merging a data file of 500 fields into a page of 500 controls (ms).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "lib/email/plugins/pop/mail_record.h"
#include "lib/email/plugins/pop/pop_env.h"
#include "lib/email/plugins/pop/smtp_client.h"
#include "lib/formsexchange/tests/fx_test_support.h"
#include "lib/platform/qvprefhandler.h"
#include "port/process.h"
#include "port/testing/private_mail.h"

namespace {

namespace fs = std::filesystem;

long FxBenchPeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The form's files, written once: a data file of 1 MB (fields of 1 KB values) naming ten
// attachments of 1 MB of random bytes.
struct FxBenchFiles {
  // Inside the constructor the local data holds the text of the form, while the member of the same
  // name receives the path of the written file. The member dir is declared first, so it exists
  // before the body writes through it.
  FxBenchFiles() {
    // The fixed seed gives the same attachment bytes in each run, so runs stay comparable.
    std::mt19937_64 gen(55);
    std::string data = "^field to\nb@example.org\n^field subject\nbench\n";
    for (int i = 0; i < 10; ++i) {
      std::string bytes(1 << 20, '\0');
      for (char& c : bytes) c = static_cast<char>(gen());
      attachments.push_back(dir.File("a" + std::to_string(i) + ".bin", bytes));
    }
    // Fields are added until the text reaches 1,048,576 bytes, so it overshoots by less than one
    // field. A field takes 1,011 to 1,014 bytes, depending on the digits of its number, which
    // gives 1,036 fields, f0 to f1035.
    for (int i = 0; data.size() < (1u << 20); ++i) data += "^field f" + std::to_string(i) + "\n" + std::string(1000, 'x') + "\n";
    this->data = dir.File("form.dat", data);
  }
  FxDir dir;
  std::string data;
  std::vector<std::string> attachments;
};

const FxBenchFiles& FxBenchForm() {
  // Built on the first call and then shared. The benchmarks call this before their loops, so
  // writing the files is not timed.
  static const FxBenchFiles files;
  return files;
}

// Prepares the form over env and sends it (the data file stays).
int FxBenchSend(qvEmEnv& env, const FxBenchFiles& files, int packAttach) {
  // A new form is made for each call, so no attachments build up from pass to pass. Data and
  // options are set before Prepare and the attachments are added after it; the callers take a
  // result of 0 as a failure.
  qvFxMessageBase form(env);
  form.IgnoreQVMDataFile(1);
  form.Data(FxId(files.data));
  qvFxOptions o;
  o.PackAttach(packAttach);
  form.Options(o);
  form.Prepare(nullptr);
  for (const std::string& a : files.attachments) form.Attachments().Add(FxId(a), 0, nullptr);
  qvSecurityContext ctx;
  return form.Send(ctx);
}

// An environment that takes each message and keeps nothing.
class FxBenchNullEnv : public FxEnv {
 public:
  FxBenchNullEnv() : FxEnv("/tmp") {}
  // Returns 1 because the callers read 0 as not sent. The document is ignored, so the benchmark
  // measures preparing and packing without any delivery.
  int Send(qvEmDoc*) override { return 1; }
};

void BM_FxPrepareAndPack(benchmark::State& state) {
  const FxBenchFiles& files = FxBenchForm();
  FxBenchNullEnv env;
  for (auto _ : state)
    if (!FxBenchSend(env, files, 1)) state.SkipWithError("not sent");
  state.counters["peak_MB"] = static_cast<double>(FxBenchPeakKb()) / 1024;
}

void BM_FxTarSameFiles(benchmark::State& state) {
  const FxBenchFiles& files = FxBenchForm();
  // With -C the archive stores bare names. The listed files are form.dat and a0.bin to a9.bin, so
  // bench.tar, though written to the same directory, is not packed into itself.
  std::string command = "tar cf '" + files.dir.path() + "/bench.tar' -C '" + files.dir.path() + "' form.dat";
  for (int i = 0; i < 10; ++i) command += " a" + std::to_string(i) + ".bin";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("tar failed");
}

// A POP3/SMTP environment over settings of its own.
struct FxBenchSmtpEnv {
  // The process id in the name keeps benchmark processes running side by side from overwriting
  // each other's settings.
  explicit FxBenchSmtpEnv(int port) {
    ini = (fs::temp_directory_path() / ("qv_fx_bench_" + std::to_string(::getpid()) + ".ini")).string();
    // The unnamed stream closes the file at the end of this statement, so the settings are
    // complete before the preference handler is given the path.
    std::ofstream(ini) << "[SMTP/POP3]\nSMTPServer=127.0.0.1:" << port << "\nMIME=yes\nSenderAddress=a@example.org\n";
    prefs = std::make_unique<qvIniPrefHandler>(ini);
    env = std::make_unique<qvEmPOP3Env>(prefs.get());
    env->Initialize();
    env->Usage(qvEmEnv::kUsageSendOnly);
    const qvString password(u"x");
    env->Logon(nullptr, &password);
  }
  ~FxBenchSmtpEnv() {
    // The environment was given a plain pointer to prefs, so it is destroyed first, while the
    // handler still exists.
    env.reset();
    fs::remove(ini);
  }
  std::string ini;
  std::unique_ptr<qvIniPrefHandler> prefs;
  std::unique_ptr<qvEmPOP3Env> env;
};

void BM_FxSendToSmtpd(benchmark::State& state) {
  // Declared before the environment below, so the server outlives it and is still there when the
  // environment is torn down.
  port::PrivateSmtpd smtpd;
  if (!smtpd.ok()) return state.SkipWithError(smtpd.error().c_str());
  FxBenchSmtpEnv bench(smtpd.port());
  const FxBenchFiles& files = FxBenchForm();
  for (auto _ : state)
    if (!FxBenchSend(*bench.env, files, 0)) state.SkipWithError("not sent");
}

void BM_FxMsmtpSameMessage(benchmark::State& state) {
  port::PrivateSmtpd smtpd;
  if (!smtpd.ok()) return state.SkipWithError(smtpd.error().c_str());
  const FxBenchFiles& files = FxBenchForm();
  qvEmMailRecord m;
  m.sender = "a@example.org";
  m.to.push_back(qvString("b@example.org"));
  m.subject = "QVM:bench";
  m.text = "";
  // The data file goes in as form.qvm beside the ten attachments, so msmtp carries the same
  // payload of about 11 MB. The message text is built once, outside the timing.
  m.attachments.push_back({qvString("form.qvm"), FxReadFile(files.data), {}});
  for (const std::string& a : files.attachments)
    m.attachments.push_back({qvString(fs::path(a).filename().c_str()), FxReadFile(a), {}});
  const std::string file = files.dir.path() + "/msmtp.eml";
  std::ofstream(file, std::ios::binary) << qvEmMessageText(m, 1, std::time(nullptr));
  const std::vector<std::string> argv = {"msmtp", "--host=127.0.0.1", "--port=" + std::to_string(smtpd.port()),
                                         "--auth=off", "--tls=off", "--from=a@example.org", "b@example.org"};
  for (auto _ : state) {
    // Opened anew for each pass, because msmtp reads its input to the end and a reused descriptor
    // would start there.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    int e = 0;
    auto p = port::Process::Spawn(argv, e, fd);
    ::close(fd);
    // The order of the tests matters: p is checked before it is used, and Exit() before it is
    // dereferenced, so a failed start or wait ends in the skip.
    if (!p || !p->Wait(600000) || !p->Exit() || p->Exit()->code != 0) return state.SkipWithError("msmtp failed");
  }
}

void BM_FxWalkInbox(benchmark::State& state) {
  FxDir dir;
  FxEnv env(dir.path());
  // Every tenth message is a form, from number 0 to 990, which makes the 100 that the check after
  // the loop expects per pass.
  for (int i = 0; i < 1000; ++i) env.Receive(i % 10 == 0 ? "QVM:ORDERS:form " + std::to_string(i) : "plain " + std::to_string(i), {});
  env.inbox->batch = 50;
  size_t found = 0;
  for (auto _ : state) {
    // A new list starts the walk from the beginning. Next hands over a reference that the loop
    // must release, and null ends the walk.
    qvFxMsgList list(&env, 0, qvString(u"ORDERS"), nullptr, 50, 0);
    while (qvEmDoc* d = list.Next()) ++found, d->RemoveRef();
  }
  if (found != 100 * static_cast<size_t>(state.iterations())) state.SkipWithError("wrong number of forms");
  // Counts all 1,000 messages walked in a pass, not the 100 forms found.
  state.counters["messages_per_s"] = benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}

void BM_FxHtmlMerge500(benchmark::State& state) {
  std::string data, page = "<html><body><form name=\"f\">";
  // Field and control names run alike from c0 to c499, so each value has a control to go into.
  for (int i = 0; i < 500; ++i) {
    data += "^field c" + std::to_string(i) + "\nvalue " + std::to_string(i) + "\n";
    page += "<input type=\"text\" name=\"c" + std::to_string(i) + "\">";
  }
  page += "</form></body></html>";
  for (auto _ : state) {
    // The merge object is made inside the loop, so its construction from both texts is timed
    // together with GenerateHTML.
    qvFxHtmlMerge merge(data.c_str(), page.c_str(), u"f", u"", u"");
    if (!merge.GenerateHTML()) state.SkipWithError("not merged");
  }
}

}  // namespace

// Real time is needed for these comparisons: tar, msmtp and the mail server work in other
// processes, whose processor time the default clock would miss. The tools run as often as the
// benchmarks they are compared with, five or three passes.
BENCHMARK(BM_FxPrepareAndPack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FxTarSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FxSendToSmtpd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FxMsmtpSameMessage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FxWalkInbox)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FxHtmlMerge500)->Unit(benchmark::kMillisecond)->UseRealTime();
