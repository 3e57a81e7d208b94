// Test support: the built QvPvAgent run in a temporary directory with an INI file of the
// test's settings and the shipped messages, its log and response file kept there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "port/process.h"
#include "runtime/tests/temp_dir_test.h"

namespace preview::testing {

inline constexpr const char* kTestKey = "Test_Key_0042";

class AgentProgramTest : public TempDirTest {
 protected:
  // The INI: [Options] with the lines given, then the shipped [Messages].
  std::string AgentIni(const std::string& options) {
    const std::string built = Read(std::string(QV_BIN_DIR) + "/QvPvAgent.ini");
    return Write("agent.ini", "[Options]\n" + options + built.substr(built.find("\n[Messages]") + 1));
  }
  // The agent's exit code (-1 when it did not end by itself within a minute).
  int RunAgent(const std::vector<std::string>& args, const std::string& options = std::string("PreviewKey=") + kTestKey +
                                                                                 "\nTimeOut=5\n") {
    std::vector<std::string> argv = {std::string(QV_BIN_DIR) + "/QvPvAgent", "-aii" + AgentIni(options),
                                     "-all" + Path("agent.log"), "-arx" + Path("vorlane.rsp")};
    argv.insert(argv.end(), args.begin(), args.end());
    int error = 0;
    auto p = port::Process::Spawn(argv, error);
    if (!p || !p->Wait(60000) || p->Exit()->signal != 0) return -1;
    return p->Exit()->code;
  }
  std::string Response() { return Read(Path("vorlane.rsp")); }
  std::string Log() { return Read(Path("agent.log")); }
};

}  // namespace preview::testing
