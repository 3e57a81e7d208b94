// Test support, not part of any program: a private Dovecot POP3 server and a private
// OpenSMTPD, each in a temporary directory of its own, listening on 127.0.0.1 at a free
// port, with their mailboxes as Maildirs that belong to an ordinary user (nobody): neither
// daemon delivers to or reads for uid 0.
//
// Both run in the foreground as children of the test and are stopped by their pid when the
// object goes, also when the test fails. OpenSMTPD keeps its queue and control socket at
// fixed system paths, so only one can run: the fixture refuses to start beside another
// smtpd, and its tests take a CTest resource lock.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "port/process.h"

namespace port {

// A self-signed certificate for "localhost" and 127.0.0.1 (openssl req), in dir.
struct TestCertificate {
  std::string cert;
  std::string key;
  static std::optional<TestCertificate> Make(const std::string& dir, const std::string& name, std::string& error);
};

class PrivateDovecot {
 public:
  struct Options {
    // ssl = required with a certificate of its own (cert() names it), else no TLS at all.
    bool sslRequired = false;
  };
  explicit PrivateDovecot(const Options& options);
  PrivateDovecot() : PrivateDovecot(Options{}) {}
  ~PrivateDovecot();
  PrivateDovecot(const PrivateDovecot&) = delete;
  PrivateDovecot& operator=(const PrivateDovecot&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  const std::string& dir() const { return dir_; }
  const std::string& cert() const { return cert_.cert; }
  // Adds a mailbox user with a password (stored hashed); false with error() set. Users
  // can be added while the server runs.
  bool AddUser(const std::string& user, const std::string& password);
  // Puts a message (its bytes as a file holds them) into the user's new mail.
  bool Deliver(const std::string& user, const std::string& bytes);
  // The files of the user's Maildir (new and cur), sorted.
  std::vector<std::string> MailFiles(const std::string& user) const;
  std::string Log() const;

 private:
  bool ok_ = false;
  std::string error_;
  std::string dir_;
  int port_ = 0;
  TestCertificate cert_;
  std::optional<Process> daemon_;
  int delivered_ = 0;
};

class PrivateSmtpd {
 public:
  PrivateSmtpd();
  ~PrivateSmtpd();
  PrivateSmtpd(const PrivateSmtpd&) = delete;
  PrivateSmtpd& operator=(const PrivateSmtpd&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  const std::string& dir() const { return dir_; }
  // Waits up to timeoutMs until the recipient's Maildir (by the address's local part)
  // holds count messages; their files, sorted (fewer when the time ran out).
  std::vector<std::string> WaitForMail(const std::string& localPart, std::size_t count, int timeoutMs) const;
  // Every Maildir the daemon made.
  std::vector<std::string> Mailboxes() const;

 private:
  bool ok_ = false;
  std::string error_;
  std::string dir_;
  int port_ = 0;
  // The machine-wide lock of OpenSMTPD's queue and control socket, held while the daemon
  // runs: test programs of other trees and benchmarks start theirs after it.
  int lockFd_ = -1;
  std::optional<Process> daemon_;
};

// A free TCP port on 127.0.0.1 (bound once and let go).
int FreeLoopbackPort();
// Waits up to timeoutMs until 127.0.0.1:port greets with a line that starts with greeting
// while daemon runs: a port that another program took answers otherwise, or the daemon
// ends when it cannot bind it.
bool WaitForGreeting(int port, std::string_view greeting, Process& daemon, int timeoutMs);

}  // namespace port
