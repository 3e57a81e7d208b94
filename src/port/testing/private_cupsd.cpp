#include "port/testing/private_cupsd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "port/print_queue.h"
#include "port/testing/run_program.h"

namespace port {

namespace {

bool CanConnect(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must fit in sun_path or it is cut short; "/tmp/qvcups-XXXXXX/cups.sock" takes 28
  // characters.
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

TcpSink::TcpSink() {
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listen_, 4);
  // The bind asked for port 0, so the kernel picked a free one, and getsockname writes it back
  // into addr.
  socklen_t len = sizeof addr;
  ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  // Started last, because Run uses listen_ and wake_ at once.
  thread_ = std::thread([this] { Run(); });
}

TcpSink::~TcpSink() {
  // Run never reads this byte, so the pipe stays readable and ends whichever of its two polls
  // comes next. The descriptors are closed only after the join, when the thread no longer uses
  // them.
  if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  for (int fd : {listen_, wake_[0], wake_[1]})
    if (fd >= 0) ::close(fd);
}

void TcpSink::Run() {
  for (;;) {
    pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    const int conn = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    std::string bytes;
    char buffer[65536];
    for (;;) {
      pollfd c[2] = {{conn, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      ::poll(c, 2, -1);
      // Stopping in the middle of a job drops the bytes received so far.
      if (c[1].revents != 0) {
        ::close(conn);
        return;
      }
      const ssize_t n = ::read(conn, buffer, sizeof buffer);
      // The sender's close ends the job. A connection that sent nothing still counts, as an empty
      // job.
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(conn);
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(bytes));
    changed_.notify_all();
  }
}

// The count is of all jobs since the sink began, as none are removed: after jobs "A" and "B",
// waiting for 2 gives "AB", and waiting for 1 then gives "AB" too.
std::optional<std::string> TcpSink::WaitForJobs(int count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return static_cast<int>(jobs_.size()) >= count; }))
    return std::nullopt;
  std::string all;
  for (const std::string& j : jobs_) all += j;
  return all;
}

PrivateCupsd::PrivateCupsd() {
  char tmpl[] = "/tmp/qvcups-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) {
    error_ = "cannot make a directory";
    return;
  }
  // Set only once the directory exists, since the destructor removes whatever dir_ names.
  dir_ = tmpl;
  // The scheduler drops to lp for its jobs and files: everything here is open to it.
  ::chmod(dir_.c_str(), 0777);
  // "spool" must come before "spool/tmp", as mkdir makes one level. The chmod undoes the umask,
  // which at 022 would leave 0755.
  for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log", "ppd"}) {
    const std::string d = dir_ + "/" + sub;
    ::mkdir(d.c_str(), 0777);
    ::chmod(d.c_str(), 0777);
  }
  // The programs of the scheduler: the system's, with a socket backend of our own.
  const std::string bin = dir_ + "/serverbin";
  ::mkdir(bin.c_str(), 0755);
  // "backend" is left out because it is made below as a real directory, holding only the socket
  // backend.
  for (const char* sub : {"daemon", "filter", "notifier", "cgi-bin", "driver", "monitor"}) {
    std::error_code ec;
    std::filesystem::create_directory_symlink(std::string("/usr/lib/cups/") + sub, bin + "/" + sub, ec);
  }
  ::mkdir((bin + "/backend").c_str(), 0755);
  {
    std::error_code ec;
    std::filesystem::copy_file(QV_SOCKET_BACKEND, bin + "/backend/socket", ec);
    ::chmod((bin + "/backend/socket").c_str(), 0755);
  }
  socket_ = dir_ + "/cups.sock";
  const std::string conf =
      "Listen " + socket_ + "\nWebInterface No\nLogLevel warn\nBrowsing No\nDefaultAuthType None\n"
      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
      "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
      "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n";
  const std::string files = "ServerRoot " + dir_ + "\nRequestRoot " + dir_ + "/spool\nCacheDir " + dir_ +
                            "/cache\nStateDir " + dir_ + "/state\nTempDir " + dir_ + "/spool/tmp\nAccessLog " +
                            dir_ + "/log/access_log\nErrorLog " + dir_ + "/log/error_log\nPageLog " + dir_ +
                            "/log/page_log\nServerBin " + bin + "\nUser lp\nGroup lp\nSystemGroup root\n";
  if (!TestWriteText(dir_ + "/cupsd.conf", conf) || !TestWriteText(dir_ + "/cups-files.conf", files)) {
    error_ = "cannot write the configuration";
    return;
  }
  // Copied, since the setenv that follows may invalidate getenv's pointer.
  if (const char* old = std::getenv("CUPS_SERVER")) oldServer_ = old;
  ::setenv("CUPS_SERVER", socket_.c_str(), 1);
  ResetPrintServer();
  int e = 0;
  // With -f cupsd stays in the foreground, so the spawned process is the daemon itself and its pid
  // serves IsAlive and Stop.
  daemon_ = Process::Spawn({"cupsd", "-f", "-c", dir_ + "/cupsd.conf", "-s", dir_ + "/cups-files.conf"}, e);
  if (!daemon_) {
    error_ = "cannot start cupsd: " + std::to_string(e);
    return;
  }
  // The scheduler is ready once its socket takes connections.
  for (int i = 0; i < 600; ++i) {
    // 600 tries 50 ms apart allow about 30 seconds; a daemon that has exited ends the wait early.
    if (CanConnect(socket_)) {
      ok_ = true;
      return;
    }
    if (!daemon_->IsAlive()) break;
    ::usleep(50000);
  }
  error_ = "cupsd did not start: " + ErrorLog();
}

void PrivateCupsd::Stop() {
  // Does nothing once the daemon has ended, so the destructor can follow an explicit Stop.
  if (daemon_ && daemon_->IsAlive()) {
    ::kill(daemon_->pid(), SIGTERM);
    if (!daemon_->Wait(20000)) {
      ::kill(daemon_->pid(), SIGKILL);
      daemon_->Wait(-1);
    }
  }
}

PrivateCupsd::~PrivateCupsd() {
  Stop();
  if (oldServer_) ::setenv("CUPS_SERVER", oldServer_->c_str(), 1);
  else ::unsetenv("CUPS_SERVER");
  ResetPrintServer();
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

bool PrivateCupsd::AddRawQueue(const std::string& name, int port) {
  // The -E must follow -p, where it enables the queue; ahead of it, lpadmin takes it as a request
  // for encryption.
  return TestRunToEnd({"lpadmin", "-h", socket_, "-p", name, "-v", "socket://127.0.0.1:" + std::to_string(port), "-E"},
                  error_);
}

bool PrivateCupsd::AddPpdQueue(const std::string& name, int port, const std::string& ppd) {
  return TestRunToEnd({"lpadmin", "-h", socket_, "-p", name, "-v", "socket://127.0.0.1:" + std::to_string(port), "-P", ppd,
                   "-E"},
                  error_);
}

bool PrivateCupsd::SetDefaultQueue(const std::string& name) {
  return TestRunToEnd({"lpadmin", "-h", socket_, "-d", name}, error_);
}

// Gives an empty string when the log does not exist.
std::string PrivateCupsd::ErrorLog() const {
  std::ifstream in(dir_ + "/log/error_log");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace port
