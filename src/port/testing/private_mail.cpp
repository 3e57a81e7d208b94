#include "port/testing/private_mail.h"

#include <poll.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "port/testing/run_program.h"

namespace port {
namespace {

namespace fs = std::filesystem;
constexpr const char* kMailUser = "nobody";

std::string MailReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string MakeTempDir(const char* prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return {};
  // The daemons' unprivileged processes walk through it.
  ::chmod(pattern.c_str(), 0755);
  return pattern;
}

// Makes dir (and parents) and gives it to the mail user.
bool MailDir(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  const passwd* pw = ::getpwnam(kMailUser);
  return !ec && pw && ::chown(dir.c_str(), pw->pw_uid, pw->pw_gid) == 0 && ::chmod(dir.c_str(), 0700) == 0;
}

void Stop(std::optional<Process>& daemon) {
  if (daemon && daemon->IsAlive()) {
    ::kill(daemon->pid(), SIGTERM);
    if (!daemon->Wait(20000)) {
      ::kill(daemon->pid(), SIGKILL);
      daemon->Wait(-1);
    }
  }
}

// A salted SHA-256 in Dovecot's {SSHA256} scheme (base64 of the
// digest of password and salt, then the salt).
std::string HashedPassword(const std::string& password) {
  unsigned char salt[8];
  RAND_bytes(salt, sizeof salt);
  unsigned char digest[EVP_MAX_MD_SIZE + sizeof salt];
  unsigned int n = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  EVP_DigestUpdate(ctx, password.data(), password.size());
  EVP_DigestUpdate(ctx, salt, sizeof salt);
  EVP_DigestFinal_ex(ctx, digest, &n);
  EVP_MD_CTX_free(ctx);
  std::copy(salt, salt + sizeof salt, digest + n);
  unsigned char text[2 * sizeof digest];
  const int length = EVP_EncodeBlock(text, digest, static_cast<int>(n + sizeof salt));
  return "{SSHA256}" + std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(length));
}

std::vector<std::string> FilesOf(const std::vector<std::string>& dirs) {
  std::vector<std::string> out;
  for (const auto& d : dirs) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(d, ec))
      if (e.is_regular_file()) out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Another smtpd process of any parent (its queue and socket are the machine's).
bool OtherSmtpdRuns() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string comm = MailReadText(e.path().string() + "/comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == "smtpd") return true;
  }
  return false;
}

}  // namespace

int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

bool WaitForGreeting(int port, std::string_view greeting, Process& daemon, int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until && daemon.IsAlive()) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    std::string first;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      pollfd p{fd, POLLIN, 0};
      char buf[256];
      if (::poll(&p, 1, 2000) == 1)
        if (const ssize_t n = ::recv(fd, buf, sizeof buf, 0); n > 0) first.assign(buf, static_cast<std::size_t>(n));
    }
    if (fd >= 0) ::close(fd);
    if (first.starts_with(greeting)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::optional<TestCertificate> TestCertificate::Make(const std::string& dir, const std::string& name,
                                                     std::string& error) {
  TestCertificate c{dir + "/" + name + ".crt", dir + "/" + name + ".key"};
  if (!TestRunToEnd({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                 "-keyout", c.key, "-out", c.cert, "-days", "2", "-subj", "/CN=localhost", "-addext",
                 "subjectAltName=DNS:localhost,IP:127.0.0.1", "-batch"},
                error))
    return std::nullopt;
  ::chmod(c.key.c_str(), 0600);
  return c;
}

PrivateDovecot::PrivateDovecot(const Options& options) {
  dir_ = MakeTempDir("qv_dovecot_");
  if (dir_.empty()) {
    error_ = "no temporary directory";
    return;
  }
  if (!MailDir(dir_ + "/mail") || !TestWriteText(dir_ + "/passwd", "")) {
    error_ = "cannot make the mail directory";
    return;
  }
  fs::create_directories(dir_ + "/run");
  fs::create_directories(dir_ + "/state");
  std::string ssl = "ssl = no\ndisable_plaintext_auth = no\n";
  if (options.sslRequired) {
    auto c = TestCertificate::Make(dir_, "dovecot", error_);
    if (!c) return;
    cert_ = *c;
    ssl = "ssl = required\ndisable_plaintext_auth = yes\nssl_cert = <" + cert_.cert + "\nssl_key = <" + cert_.key + "\n";
  }
  // A free port can be taken by another test before the daemon binds it: then the daemon
  // ends (or another server answers), and the start is tried again on another port.
  for (int attempt = 0; attempt < 3 && !ok_; ++attempt) {
    Stop(daemon_);
    port_ = FreeLoopbackPort();
    const std::string conf = "protocols = pop3\nlisten = 127.0.0.1\nbase_dir = " + dir_ + "/run\nstate_dir = " + dir_ +
                             "/state\nlog_path = " + dir_ + "/dovecot.log\n" + ssl +
                             "auth_mechanisms = plain\n"
                             "passdb {\n  driver = passwd-file\n  args = " + dir_ + "/passwd\n}\n"
                             "userdb {\n  driver = static\n  args = uid=" + kMailUser + " gid=nogroup home=" + dir_ +
                             "/mail/%u\n}\n"
                             "mail_location = maildir:" + dir_ + "/mail/%u\n"
                             "pop3_uidl_format = %08Xu%08Xv\n"
                             "service pop3-login {\n  inet_listener pop3 {\n    port = " + std::to_string(port_) +
                             "\n  }\n  inet_listener pop3s {\n    port = 0\n  }\n}\n";
    if (!TestWriteText(dir_ + "/dovecot.conf", conf)) {
      error_ = "cannot write dovecot.conf";
      return;
    }
    int e = 0;
    daemon_ = Process::Spawn({"dovecot", "-F", "-c", dir_ + "/dovecot.conf"}, e);
    if (!daemon_) {
      error_ = "cannot start dovecot: " + std::to_string(e);
      return;
    }
    ok_ = WaitForGreeting(port_, "+OK", *daemon_, 15000);
    if (!ok_) error_ = "dovecot does not listen: " + Log();
  }
}

PrivateDovecot::~PrivateDovecot() {
  Stop(daemon_);
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

bool PrivateDovecot::AddUser(const std::string& user, const std::string& password) {
  std::ofstream out(dir_ + "/passwd", std::ios::app);
  out << user << ":" << HashedPassword(password) << "\n";
  const std::string box = dir_ + "/mail/" + user;
  for (const char* sub : {"", "/cur", "/new", "/tmp"}) {
    if (!MailDir(box + sub)) {
      error_ = "cannot make " + box + sub;
      return false;
    }
  }
  return static_cast<bool>(out.flush());
}

bool PrivateDovecot::Deliver(const std::string& user, const std::string& bytes) {
  // Maildir: written under tmp/, then moved into new/ whole.
  const int n = ++delivered_;
  const std::string name = std::to_string(1700000000 + n) + ".M" + std::to_string(n) + ".qvtest";
  const std::string tmp = dir_ + "/mail/" + user + "/tmp/" + name, final = dir_ + "/mail/" + user + "/new/" + name;
  const passwd* pw = ::getpwnam(kMailUser);
  if (!TestWriteText(tmp, bytes) || !pw || ::chown(tmp.c_str(), pw->pw_uid, pw->pw_gid) != 0 ||
      ::rename(tmp.c_str(), final.c_str()) != 0) {
    error_ = "cannot deliver to " + user;
    return false;
  }
  return true;
}

std::vector<std::string> PrivateDovecot::MailFiles(const std::string& user) const {
  return FilesOf({dir_ + "/mail/" + user + "/new", dir_ + "/mail/" + user + "/cur"});
}

std::string PrivateDovecot::Log() const { return MailReadText(dir_ + "/dovecot.log"); }

PrivateSmtpd::PrivateSmtpd() {
  // One OpenSMTPD a machine: its queue and control socket are fixed system paths. The
  // lock is a file in the machine's lock directory, waited for (polled) up to 10 minutes.
  lockFd_ = ::open("/run/lock/qv-test-opensmtpd.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lockFd_ >= 0) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
      if (std::chrono::steady_clock::now() >= give_up) {
        error_ = "another test's smtpd holds /run/lock/qv-test-opensmtpd.lock";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // The processes of one stopped a moment ago may still be on their way out.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (OtherSmtpdRuns() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (OtherSmtpdRuns()) {
    error_ = "another smtpd is running (its queue and control socket are the machine's)";
    return;
  }
  dir_ = MakeTempDir("qv_smtpd_");
  if (dir_.empty() || !MailDir(dir_ + "/mail")) {
    error_ = "cannot make the mail directory";
    return;
  }
  for (int attempt = 0; attempt < 3 && !ok_; ++attempt) {
    Stop(daemon_);
    port_ = FreeLoopbackPort();
    // Every recipient is delivered, as the mail user, into a Maildir named by the local part.
    const std::string conf = "table vusers file:" + dir_ + "/vusers\nlisten on 127.0.0.1 port " + std::to_string(port_) +
                             "\naction \"deliver\" maildir \"" + dir_ + "/mail/%{rcpt.user}\" virtual <vusers>\n"
                             "match from any for any action \"deliver\"\n";
    if (!TestWriteText(dir_ + "/vusers", std::string("@ ") + kMailUser + "\n") || !TestWriteText(dir_ + "/smtpd.conf", conf)) {
      error_ = "cannot write smtpd.conf";
      return;
    }
    ::chmod((dir_ + "/vusers").c_str(), 0644);
    int e = 0;
    daemon_ = Process::Spawn({"smtpd", "-d", "-f", dir_ + "/smtpd.conf"}, e);
    if (!daemon_) {
      error_ = "cannot start smtpd: " + std::to_string(e);
      return;
    }
    ok_ = WaitForGreeting(port_, "220 ", *daemon_, 15000);
    if (!ok_) error_ = "smtpd does not listen on port " + std::to_string(port_);
  }
}

PrivateSmtpd::~PrivateSmtpd() {
  Stop(daemon_);
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  if (lockFd_ >= 0) ::close(lockFd_);
}

std::vector<std::string> PrivateSmtpd::WaitForMail(const std::string& localPart, std::size_t count,
                                                   int timeoutMs) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<std::string> files;
  for (;;) {
    files = FilesOf({dir_ + "/mail/" + localPart + "/new", dir_ + "/mail/" + localPart + "/cur"});
    if (files.size() >= count || std::chrono::steady_clock::now() >= until) return files;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::vector<std::string> PrivateSmtpd::Mailboxes() const {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir_ + "/mail", ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace port
