// The store transports against internet mail: listing 10,000 messages of bob's inbox in
// batches of 100 through MAPI, through VIM and through POP3 (a private Dovecot); submitting
// 1,000 messages with a 100 KB attachment from alice through MAPI, VIM and SMTP (a private
// smtpd). Each reports messages per second; the submissions also the process's peak resident
// size (run one at a time, --benchmark_filter, for a peak of its own).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "lib/email/plugins/mapi/mapi_env.h"
#include "lib/email/plugins/pop/pop_env.h"
#include "lib/email/plugins/vim/vim_env.h"
#include "lib/platform/qvprefhandler.h"
#include "port/mailstore/mail_store.h"
#include "port/registry.h"
#include "port/testing/private_mail.h"

namespace {

namespace fs = std::filesystem;
namespace ms = port::mailstore;

// Runs MAPI, VIM and internet mail through the one qvEmEnv interface, so the listing and
// submitting loops exist once and each benchmark adds only its store or server, its settings and
// its logon. MailStoreBench must be built before a MAPI or VIM environment, since it writes the
// accounts, profiles and environment variables that their logons use. Stores and mailboxes are
// filled before the timed loop, while logon and logoff are timed with the work. A short count or a
// failed send marks the run as an error instead of passing as a fast result.
constexpr int kListed = 10000;
constexpr int kSubmitted = 1000;
constexpr uint32_t kPrClass = 0x001A001E, kPrSubject = 0x0037001E, kPrBody = 0x1000001E, kPrSender = 0x0C1A001E;

// Has openssl make a SHA-512 crypt hash and reads the one line it prints. The salt is random, so
// the text differs from run to run. An empty string means that the command did not start or
// printed nothing.
std::string StoreHash(const std::string& password) {
  FILE* p = ::popen(("openssl passwd -6 '" + password + "'").c_str(), "r");
  char line[512] = {};
  const bool got = p && std::fgets(line, sizeof line, p) != nullptr;
  if (p) ::pclose(p);
  // fgets keeps the line end. It has to go, because the hash is written into a passwd line whose
  // end the constructor adds itself.
  std::string hash = got ? line : "";
  while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
  return hash;
}

// Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so a later
// benchmark in the same process reports at least the peak of an earlier one.
long StorePeakKb() {
  struct rusage u {};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The first call writes the file and later calls return the remembered path, so all submissions
// attach the same 102,400 bytes. The fixed seed gives each transport the same content from run to
// run.
const std::string& StoreAttachment() {
  static std::string path;
  if (!path.empty()) return path;
  path = (fs::temp_directory_path() / ("qv_store_bench_100k_" + std::to_string(::getpid()) + ".bin")).string();
  std::mt19937 random(7);
  std::string bytes(100 << 10, '\0');
  // The cast keeps the low 8 bits of each random number, so the content is binary, not text.
  for (char& c : bytes) c = static_cast<char>(random());
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A message store (alice, bob) under a private state directory, which VIM takes as its
// path; MAPI profiles "alice" and "bob" name the same store.
class MailStoreBench {
 public:
  // The directory name varies only with the process id, so every instance in this process uses the
  // same path. Two must not be alive at once: the constructor and destructor of either would
  // delete the other's tree.
  MailStoreBench() {
    dir_ = fs::temp_directory_path() / ("qv_store_bench_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(root());
    ::setenv("QV_STATE_DIR", dir_.c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir_ / "user").c_str(), 1);
    // One "name:hash" line for each mailbox. The passwords are the ones the benchmarks log on
    // with. The temporary stream closes at the end of the statement, so the file is complete
    // before anything reads it.
    std::ofstream(root() / "passwd") << "alice:" << StoreHash("a-pw") << "\nbob:" << StoreHash("b-pw") << "\n";
    for (const char* box : {"alice", "bob"}) {
      // Logging on with profile "bob" leads through this key to the store's root and to mailbox
      // "bob".
      const std::string key = std::string("Software\\Microsoft\\Windows Messaging Subsystem\\Profiles\\") + box;
      port::RegistrySetText(port::RegistryRoot::kCurrentUser, key, "StoreRoot", root().string());
      port::RegistrySetText(port::RegistryRoot::kCurrentUser, key, "Mailbox", box);
    }
    std::ofstream(dir_ / "vim.ini") << "[VIM]\n";
    prefs_ = std::make_unique<qvIniPrefHandler>((dir_ / "vim.ini").string());
  }
  ~MailStoreBench() { fs::remove_all(dir_); }
  fs::path root() const { return dir_ / "mailstore"; }
  // The handler stays owned by this object, so an environment made with it must end first. The
  // benchmarks ensure that by declaring the environment inside the loop.
  qvPrefHandler* prefs() { return prefs_.get(); }
  // n messages of about 2 KB in bob's inbox.
  bool Fill(int n) {
    ms::MailStore store(root().string());
    const std::string dir = store.FolderPath("bob", "inbox");
    fs::create_directories(dir);
    // Bodies are 2,000 copies of one letter, cycling through the alphabet: message 27 has 27 % 26
    // = 1, so it is all "b".
    for (int i = 0; i < n; ++i) {
      ms::MessageFile m;
      m.Set(kPrClass, "IPM.Note");
      m.Set(kPrSender, "alice");
      m.Set(kPrSubject, "message " + std::to_string(i));
      m.Set(kPrBody, std::string(2000, static_cast<char>('a' + i % 26)));
      m.recipients.push_back({1, "bob", "bob"});
      // Written as the store names and writes its messages, without listing the folder
      // for the next id each time.
      char id[17];
      // Ids start at 1 and are 16 hex digits, which with the terminator fill the 17 bytes. The
      // last of 10,000 messages (i = 9999) becomes 0000000000002710. A second Fill would write
      // over the same names, not add to them.
      std::snprintf(id, sizeof id, "%016llX", static_cast<unsigned long long>(i + 1));
      std::ofstream(fs::path(dir) / (std::string(id) + ".msg"), std::ios::binary) << ms::WriteMessageFile(m);
    }
    // The store itself must list what was written by hand, so a file name it did not accept would
    // fail here, before any timing. The first call guards the dereference in the second.
    return store.MessageIds("bob", "inbox") && store.MessageIds("bob", "inbox")->size() == static_cast<size_t>(n);
  }
  // A folder the store can give no list for counts as 0, the same as an empty one.
  size_t Count(const char* mailbox, const char* folder) const {
    ms::MailStore store(root().string());
    const auto ids = store.MessageIds(mailbox, folder);
    return ids ? ids->size() : 0;
  }

 private:
  fs::path dir_;
  // Held by pointer so that it can be made at the end of the constructor, once vim.ini exists.
  std::unique_ptr<qvIniPrefHandler> prefs_;
};

// Lists the inbox in batches of 100, reading each message's subject; the number listed.
size_t StoreListInBatches(qvEmEnv& env) {
  qvEmFolder* inbox = env.Folder(qvEmInbox);
  if (!inbox) return 0;
  inbox->RetrieveCount(100);
  size_t listed = 0;
  // Reads each subject, so that a transport which fetches properties late still does the work,
  // then drops the reference the listing handed over. The array itself is not emptied.
  auto take = [&](qvPtrArray<qvEmDoc*>& docs) {
    for (uint32_t i = 0; i < docs.Count(); ++i) {
      qvString subject;
      docs[i]->GetProperty(qvEmSubject, subject);
      benchmark::DoNotOptimize(subject.Length());
      docs[i]->RemoveRef();
    }
    listed += docs.Count();
  };
  qvPtrArray<qvEmDoc*> first;
  inbox->ListDocs(first);
  take(first);
  // Starts at 1 so that a further batch is always asked for. The batch that comes with a result of
  // 0 is still taken before the loop ends. Each round has a fresh array, so no document is counted
  // or released twice.
  for (int more = 1; more;) {
    qvPtrArray<qvEmDoc*> batch;
    more = inbox->ListMoreDocs(batch);
    take(batch);
  }
  inbox->RemoveRef();
  return listed;
}

// Builds, sends and releases one message at a time. At the first failure it records the error and
// returns, and the caller still logs off.
void StoreSubmit(benchmark::State& state, qvEmEnv& env, const qvString& to) {
  for (int i = 0; i < kSubmitted; ++i) {
    qvEmDoc* doc = env.NewDoc();
    doc->Recipients(qvEmTo).Add(to, nullptr);
    doc->SetProperty(qvEmSubject, qvString("bench"));
    doc->SetProperty(qvEmText, qvString("text\n"));
    doc->Attachments().Add(qvFileId(qvString(StoreAttachment().c_str())), 0, nullptr);
    const int sent = env.Send(doc);
    // Released before the result is looked at, so the failure path gives the document up too.
    doc->RemoveRef();
    if (!sent) {
      state.SkipWithError("a message was not sent");
      return;
    }
  }
}

// Call this after the timed loop, when the iteration count is final. The library divides the total
// by the elapsed time: 10,000 messages in 4 seconds show as 2,500.
void StoreRates(benchmark::State& state, int perIteration) {
  state.counters["messages_per_s"] =
      benchmark::Counter(static_cast<double>(perIteration) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_MapiList10000(benchmark::State& state) {
  MailStoreBench store;
  if (!store.Fill(kListed)) return state.SkipWithError("the store was not filled");
  for (auto _ : state) {
    qvEmBatchMapiEnv env(nullptr);
    env.AllowInteractive(0);
    env.Initialize();
    const qvString profile(u"bob"), password(u"b-pw");
    if (env.Logon(&profile, &password) != 1) return state.SkipWithError("no MAPI logon");
    // A wrong count does not return at once, so the session is still logged off.
    if (StoreListInBatches(env) != kListed) state.SkipWithError("not every message was listed");
    env.Logoff();
  }
  StoreRates(state, kListed);
}

void BM_VimList10000(benchmark::State& state) {
  MailStoreBench store;
  if (!store.Fill(kListed)) return state.SkipWithError("the store was not filled");
  for (auto _ : state) {
    qvEmVimEnv env(store.prefs());
    env.Initialize();
    // VIM logs on with the mailbox name from the passwd file, where MAPI takes a profile name.
    const qvString user(u"bob"), password(u"b-pw");
    if (env.Logon(&user, &password) != 1) return state.SkipWithError("no VIM logon");
    if (StoreListInBatches(env) != kListed) state.SkipWithError("not every message was listed");
    env.Logoff();
  }
  StoreRates(state, kListed);
}

void BM_Pop3List10000(benchmark::State& state) {
  port::PrivateDovecot dovecot;
  if (!dovecot.ok() || !dovecot.AddUser("bob", "b-pw")) return state.SkipWithError(dovecot.error().c_str());
  // The same subjects and body letters as MailStoreBench::Fill gives, so the three listings handle
  // comparable messages.
  for (int i = 0; i < kListed; ++i)
    if (!dovecot.Deliver("bob", "From: alice@example.org\nTo: bob@example.org\nSubject: message " + std::to_string(i) +
                                    "\n\n" + std::string(2000, static_cast<char>('a' + i % 26)) + "\n"))
      return state.SkipWithError("the mailbox was not filled");
  const fs::path ini = fs::temp_directory_path() / ("qv_store_bench_pop_" + std::to_string(::getpid()) + ".ini");
  std::ofstream(ini) << "[SMTP/POP3]\nPOP3Server=127.0.0.1:" << dovecot.port() << "\nUserName=bob\n";
  qvIniPrefHandler prefs(ini.string());
  for (auto _ : state) {
    qvEmPOP3Env env(&prefs);
    env.Initialize();
    const qvString password(u"b-pw");
    // No user is passed here; the INI file carries UserName. If the session offers no inbox, the
    // listing returns 0 and the count check below reports it.
    env.Logon(nullptr, &password);
    if (StoreListInBatches(env) != kListed) state.SkipWithError("not every message was listed");
    env.Logoff();
  }
  fs::remove(ini);
  StoreRates(state, kListed);
}

void BM_MapiSubmit1000x100KB(benchmark::State& state) {
  MailStoreBench store;
  for (auto _ : state) {
    qvEmBatchMapiEnv env(nullptr);
    env.AllowInteractive(0);
    env.Initialize();
    const qvString profile(u"alice"), password(u"a-pw");
    if (env.Logon(&profile, &password) != 1) return state.SkipWithError("no MAPI logon");
    StoreSubmit(state, env, qvString(u"bob"));
    env.Logoff();
  }
  // The inbox starts empty and gathers the messages of every iteration, hence the multiplication.
  // This checks delivery into bob's mailbox, beyond what Send returned.
  if (store.Count("bob", "inbox") != static_cast<size_t>(kSubmitted * state.iterations())) state.SkipWithError("not every message arrived");
  StoreRates(state, kSubmitted);
  state.counters["peak_rss_kb"] = static_cast<double>(StorePeakKb());
}

void BM_VimSubmit1000x100KB(benchmark::State& state) {
  MailStoreBench store;
  for (auto _ : state) {
    qvEmVimEnv env(store.prefs());
    env.Initialize();
    const qvString user(u"alice"), password(u"a-pw");
    if (env.Logon(&user, &password) != 1) return state.SkipWithError("no VIM logon");
    StoreSubmit(state, env, qvString(u"bob"));
    env.Logoff();
  }
  // As for MAPI, arrival is counted in the store itself, over all iterations.
  if (store.Count("bob", "inbox") != static_cast<size_t>(kSubmitted * state.iterations())) state.SkipWithError("not every message arrived");
  StoreRates(state, kSubmitted);
  state.counters["peak_rss_kb"] = static_cast<double>(StorePeakKb());
}

void BM_SmtpSubmit1000x100KB(benchmark::State& state) {
  port::PrivateSmtpd smtpd;
  if (!smtpd.ok()) return state.SkipWithError(smtpd.error().c_str());
  const fs::path ini = fs::temp_directory_path() / ("qv_store_bench_smtp_" + std::to_string(::getpid()) + ".ini");
  std::ofstream(ini) << "[SMTP/POP3]\nSMTPServer=127.0.0.1:" << smtpd.port()
                     << "\nMIME=yes\nSenderAddress=alice@example.org\n";
  qvIniPrefHandler prefs(ini.string());
  for (auto _ : state) {
    qvEmPOP3Env env(&prefs);
    env.Initialize();
    // Set before the logon, as this session only submits and its INI file names no POP3 server.
    env.Usage(qvEmEnv::kUsageSendOnly);
    const qvString password(u"x");
    env.Logon(nullptr, &password);
    StoreSubmit(state, env, qvString(u"bob@example.org"));
    env.Logoff();
  }
  fs::remove(ini);
  StoreRates(state, kSubmitted);
  state.counters["peak_rss_kb"] = static_cast<double>(StorePeakKb());
}

}  // namespace

// One iteration each, as a single pass already covers thousands of messages. Wall time is used
// because the Dovecot and smtpd work happens in other processes, whose CPU time would not be
// counted here.
BENCHMARK(BM_MapiList10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_VimList10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Pop3List10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_MapiSubmit1000x100KB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_VimSubmit1000x100KB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SmtpSubmit1000x100KB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
