// A benchmark binary acting as a resident task (runtime/task.h): it runs the command line
// it was started with, answers through its event and stays, serving its channel, for the
// next command lines of the same program, until none comes within idleMs or the program
// that started it has gone.
#pragma once

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "port/local_socket.h"
#include "port/named_event.h"
#include "port/paths.h"
#include "runtime/cmdline.h"
#include "runtime/pathutil.h"

// run takes one command line's arguments (program first) and gives true when the task is
// to stay for the next one. The channel is that of the task of this program under server.
inline int ServeAsResidentTask(const std::string& server, std::vector<std::string> args,
                               const std::function<bool(const std::vector<std::string>&)>& run,
                               int idleMs = 10000) {
  const std::string task = PathGetBaseName(args[0]);
  const std::string rt = port::RuntimeDir();
  const pid_t parent = ::getppid();
  int error = 0;
  auto event = port::NamedEvent::Open(rt + "/Vorlane." + server + "." + task, error);
  auto listener = port::LocalListener::Listen(rt + "/Vorlane/" + server + ".DIR/" + task, error);
  for (;;) {
    if (!run(args) || !event || !listener) return 0;
    event->Set();
    std::string text;
    for (int waited = 0; text.find('\0') == std::string::npos; waited += 1000) {
      auto conn = listener->Accept(1000, error);
      if (!conn) {
        if (waited >= idleMs || ::getppid() != parent) return 0;
        continue;
      }
      conn->Write(std::string_view("\x06", 1), 1000, error);
      text.clear();
      char buf[512];
      long n;
      while (text.find('\0') == std::string::npos && (n = conn->Read(buf, sizeof buf, 5000, error)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    }
    CmdLineTokenize(text.substr(0, text.find('\0')), args);
  }
}
