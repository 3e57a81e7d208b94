// Test support: a private nginx on 127.0.0.1 at a free port, everything under its own
// temporary directory, stopped by its pid. Its root is DIR/www:
//
//   /put/...      takes PUT (dav_methods PUT)
//   /missing      404        /refused   405        /broken   500
//   /to-file      302 to file:///etc/passwd
//   anything else a static file under the root
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

// Owns one nginx child and its directory for the object's lifetime: the constructor returns once
// the port accepts connections or the wait gives up, so check Running() before using Url().
class NginxServer {
 public:
  NginxServer() {
    char tmpl[] = "/tmp/qvnginx-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    // PUT does not create missing parent directories by default, so put must exist before the
    // first upload.
    std::filesystem::create_directories(dir_ / "www" / "put");
    port_ = FreePort();
    const std::string d = dir_.string();
    // The stream is a temporary, closed and flushed at the end of this statement, so the file is
    // whole before nginx reads it.
    std::ofstream(dir_ / "nginx.conf") << "pid " << d << "/nginx.pid;\n"
                                       << "error_log " << d << "/error.log;\n"
                                       << "events { worker_connections 64; }\n"
                                       << "http {\n"
                                       << "  access_log off;\n"
                                       << "  client_body_temp_path " << d << "/body;\n"
                                       << "  proxy_temp_path " << d << "/proxy;\n"
                                       << "  fastcgi_temp_path " << d << "/fastcgi;\n"
                                       << "  uwsgi_temp_path " << d << "/uwsgi;\n"
                                       << "  scgi_temp_path " << d << "/scgi;\n"
                                       << "  client_max_body_size 512m;\n"
                                       << "  server {\n"
                                       << "    listen 127.0.0.1:" << port_ << ";\n"
                                       << "    root " << d << "/www;\n"
                                       << "    location /put/ { dav_methods PUT; }\n"
                                       << "    location = /missing { return 404; }\n"
                                       << "    location = /refused { return 405; }\n"
                                       << "    location = /broken { return 500; }\n"
                                       << "    location = /to-file { return 302 file:///etc/passwd; }\n"
                                       << "  }\n"
                                       << "}\n";
    const std::string conf = d + "/nginx.conf", err = d + "/error.log";
    // Without a daemon or a master process, the spawned pid is the server itself, and one signal
    // and one wait finish it.
    const char* argv[] = {"nginx", "-p", d.c_str(), "-c", conf.c_str(), "-e", err.c_str(), "-g", "daemon off; master_process off;", nullptr};
    // posix_spawnp returns its error instead of setting errno; -1 makes both the wait loop and the
    // destructor skip a child that never started.
    if (::posix_spawnp(&pid_, "nginx", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    WaitUntilListening();
  }
  // Waiting after SIGTERM reaps the child and lets it finish with its files before the directory
  // goes.
  ~NginxServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    std::filesystem::remove_all(dir_);
  }
  // A copy would signal the same pid and remove the same directory a second time.
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // Holds the result of the startup wait; a later exit of nginx does not change it.
  bool Running() const { return listening_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::filesystem::path Root() const { return dir_ / "www"; }
  int Port() const { return port_; }

 private:
  // Binding with port 0 lets the kernel choose, and getsockname reads the choice back; the socket
  // is closed so that nginx can bind it.
  static int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
  }
  void WaitUntilListening() {
    // At most 100 tries 50 ms apart, about five seconds of sleeping; with no child the loop never
    // runs.
    for (int i = 0; i < 100 && pid_ > 0; ++i) {
      // Each try takes a new socket, since one whose connect failed cannot portably be reused.
      const int s = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(port_));
      const bool up = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      ::close(s);
      if (up) {
        listening_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::filesystem::path dir_;
  int port_ = 0;
  // Only a positive value is signalled: kill with -1 would reach every process the user may
  // signal.
  pid_t pid_ = -1;
  bool listening_ = false;
};
