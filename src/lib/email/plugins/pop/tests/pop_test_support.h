// The transport's tests: an environment made from settings written to an INI file, a
// POP3 mailbox served by the loopback script server, and raised-message checks.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "lib/core/qvexception.h"
#include "lib/email/plugins/pop/pop_env.h"
#include "lib/email/plugins/pop/tests/script_server.h"
#include "lib/platform/qvprefhandler.h"

// The first message id and the whole text of what f raises (0 and "" for nothing).
template <class F>
std::pair<uint16_t, std::string> Raised(F&& f) {
  // Only qvExFull is turned into a result; an exception of another type passes through and fails
  // the test.
  try {
    f();
  } catch (qvExFull& e) {
    // The string from String() is owned here and freed on return. A null one gives an empty text.
    std::unique_ptr<qvString> text(e.String());
    return {e.FirstResId(), text ? std::string(static_cast<const char*>(*text)) : std::string()};
  }
  return {0, ""};
}

inline std::string Text(const qvString& s) { return static_cast<const char*>(s); }

// A settings file in a directory of its own, and an environment over it.
class PopEnvFiles {
 public:
  PopEnvFiles() {
    static int n = 0;
    // The process id and the counter keep directories apart between test programs running at once
    // and between objects in one program.
    dir_ = std::filesystem::temp_directory_path() / ("pop_env_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    std::filesystem::create_directories(dir_);
  }
  ~PopEnvFiles() {
    // The environment goes before its directory, so it is not left running over a settings file
    // that has been removed.
    env_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Keys by their names (the texts of the key ids) in the transport's section.
  qvEmPOP3Env& Make(const std::map<std::string, std::string>& settings) {
    std::ofstream out(dir_ / "mail.ini");
    out << "[SMTP/POP3]\n";
    for (const auto& [k, v] : settings) out << k << "=" << v << "\n";
    // Closed before the handler is made, so that the settings are on disk and not still in the
    // stream's buffer.
    out.close();
    prefs_ = std::make_unique<qvIniPrefHandler>((dir_ / "mail.ini").string());
    env_ = std::make_unique<qvEmPOP3Env>(prefs_.get());
    env_->Initialize();
    return *env_;
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  // The environment gets a bare pointer to this handler, so the handler is declared first and is
  // destroyed after it.
  std::unique_ptr<qvIniPrefHandler> prefs_;
  std::unique_ptr<qvEmPOP3Env> env_;
};

// A POP3 mailbox behind the script server. Deletions take effect at QUIT; the password is
// refused as often as refusals says.
class FakeMailbox {
 public:
  struct Message {
    std::string bytes;  // lines ending in CR LF
    std::string uid;
    // Deleted messages are flagged and stay in the vector, so the index that Replace takes does
    // not shift.
    bool gone = false;
  };
  bool uidl = true;
  // This changes the CAPA reply alone; an STLS command is still answered with -ERR.
  bool stls = false;
  int refusals = 0;
  int retrievals = 0;

  void Add(const std::string& bytes, const std::string& uid = "") {
    std::lock_guard<std::mutex> hold(mutex_);
    // Without a uid the message gets "u" and its place, counting from 1: the first is "u1".
    messages_.push_back({bytes, uid.empty() ? "u" + std::to_string(messages_.size() + 1) : uid});
  }
  void Replace(std::size_t i, const std::string& bytes) {
    std::lock_guard<std::mutex> hold(mutex_);
    messages_[i].bytes = bytes;
  }
  std::size_t Left() {
    std::lock_guard<std::mutex> hold(mutex_);
    std::size_t n = 0;
    for (const auto& m : messages_) n += !m.gone;
    return n;
  }
  std::vector<std::string> LeftBytes() {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<std::string> out;
    for (const auto& m : messages_)
      if (!m.gone) out.push_back(m.bytes);
    return out;
  }
  ScriptServer::Handler Handler() {
    // The handler keeps a pointer to this mailbox and runs on the server's thread. Declare the
    // mailbox before the ScriptServer, so that the thread is joined first.
    return [this](const std::string& line) -> std::optional<std::string> { return Answer(line); };
  }

 private:
  static std::string Stuffed(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      // A line that starts with a dot gets a second one, so ".starts" goes out as "..starts" and
      // cannot be taken for the closing ".".
      out += (l.size() && l[0] == '.' ? "." : "") + l + "\r\n";
    }
    return out + ".\r\n";
  }
  std::optional<std::string> Answer(const std::string& line) {
    std::lock_guard<std::mutex> hold(mutex_);
    std::istringstream words(line);
    std::string cmd;
    int n = 0;
    // A command without a number leaves n at 0, which live() below treats as no message.
    words >> cmd >> n;
    for (char& c : cmd) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Numbers count the messages not yet gone, from 1. One marked by DELE keeps its number until
    // QUIT; after that, the old message 2 answers to 1 if the first was deleted.
    auto live = [&]() -> Message* {
      std::vector<Message*> v;
      for (auto& m : messages_)
        if (!m.gone) v.push_back(&m);
      return n >= 1 && n <= static_cast<int>(v.size()) ? v[static_cast<std::size_t>(n - 1)] : nullptr;
    };
    if (cmd == "capa") return std::string("+OK\r\nUSER\r\n") + (uidl ? "UIDL\r\n" : "") + (stls ? "STLS\r\n" : "") + ".\r\n";
    if (cmd == "user") {
      // A new log-in drops the marks of a session that broke off without QUIT, so its deletions do
      // not happen.
      marked_.clear();
      return std::string("+OK\r\n");
    }
    if (cmd == "pass") {
      if (refusals > 0) {
        --refusals;
        return std::string("-ERR [IN-USE] locked\r\n");
      }
      return std::string("+OK\r\n");
    }
    if (cmd == "stat") {
      std::size_t count = 0, size = 0;
      for (const auto& m : messages_)
        if (!m.gone) ++count, size += m.bytes.size();
      return "+OK " + std::to_string(count) + " " + std::to_string(size) + "\r\n";
    }
    if (cmd == "uidl") {
      if (!uidl) return std::string("-ERR no\r\n");
      std::string out = "+OK\r\n";
      int i = 0;
      for (const auto& m : messages_)
        if (!m.gone) out += std::to_string(++i) + " " + m.uid + "\r\n";
      return out + ".\r\n";
    }
    Message* m = live();
    if (cmd == "quit") {
      for (Message* d : marked_) d->gone = true;
      marked_.clear();
      return std::string("+OK bye\r\n");
    }
    if (!m) return std::string("-ERR no such message\r\n");
    if (cmd == "list") return "+OK " + std::to_string(n) + " " + std::to_string(m->bytes.size()) + "\r\n";
    // Cuts after the CR LF of the last header line, leaving out the blank line and the body. The
    // message must contain a blank line for this to find the end of its headers.
    if (cmd == "top") return "+OK\r\n" + Stuffed(m->bytes.substr(0, m->bytes.find("\r\n\r\n") + 2));
    if (cmd == "retr") {
      ++retrievals;
      return "+OK\r\n" + Stuffed(m->bytes);
    }
    if (cmd == "dele") {
      // The mark is a pointer into messages_, so no message may be added between DELE and QUIT:
      // growth could move the elements.
      marked_.push_back(m);
      return std::string("+OK\r\n");
    }
    return std::string("-ERR unknown\r\n");
  }

  std::mutex mutex_;
  std::vector<Message> messages_;
  std::vector<Message*> marked_;
};
