// The fake task of server_fixture.h: started with "--return-task" as its first argument
// this binary acts as a task and never reaches the tests:
//   --return-task RECORD WORDS... +NAME=VALUE... [!touch=PATH] [!remove=PATH] [!sleep=MS] [!fail] [!crash]
// It appends the WORDS to RECORD and answers with a response file; "!touch=PATH" writes
// the file PATH (the task's output), "!remove=PATH" deletes the file PATH, "!sleep=MS" waits MS milliseconds, "!fail" answers
// status 3 with the WORDS as its message, "!crash" ends by SIGKILL before anything more is
// written. The "!" arguments act in the order given.
#include <csignal>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include "port/testing/self_args.h"

namespace {

//   response file "vorlane.rsp" (field format, written whole and renamed into place)
//   ^field status     0, or 3 with !fail
//   ^field message    empty, or the WORDS with !fail
//   ^field NAME       VALUE, one pair per "+NAME=VALUE" argument, in order
int ReturnTask(const std::vector<std::string>& a) {
  std::string words, fields;
  int status = 0;
  for (std::size_t i = 3; i < a.size(); ++i) {
    if (a[i] == "!crash") std::raise(SIGKILL);
    if (a[i] == "!fail") {
      status = 3;
    } else if (a[i].rfind("!touch=", 0) == 0) {
      std::ofstream(a[i].substr(7)) << "output\n";
    } else if (a[i].rfind("!remove=", 0) == 0) {
      std::filesystem::remove(a[i].substr(8));
    } else if (a[i].rfind("!sleep=", 0) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(a[i].c_str() + 7)));
    } else if (a[i].size() > 1 && a[i][0] == '+' && a[i].find('=') != std::string::npos) {
      std::size_t eq = a[i].find('=');
      std::string value = a[i].substr(eq + 1);
      for (char& c : value)
        if (c == '~') c = ' ';
      fields += "^field " + a[i].substr(1, eq - 1) + "\n" + value + "\n";
    } else {
      words += (words.empty() ? "" : " ") + a[i];
    }
  }
  if (a.size() > 2) std::ofstream(a[2], std::ios::app) << words + "\n" << std::flush;
  std::ofstream("vorlane.rsp.tmp") << "^field status\n" << status << "\n^field message\n" << (status ? words : "")
                                   << "\n" << fields;
  std::filesystem::rename("vorlane.rsp.tmp", "vorlane.rsp");
  return status;
}

[[maybe_unused]] const bool kIsReturnTask = [] {
  std::vector<std::string> args = SelfArgs();
  if (args.size() >= 2 && args[1] == "--return-task") std::_Exit(ReturnTask(args));
  return false;
}();

}  // namespace
