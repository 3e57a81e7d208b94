// The preview agent as a program, against a receiver of the transfer's own: what is
// stored, what is kept or deleted, and the response file of each way a run ends.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "preview/tests/agent_program.h"
#include "preview/tests/receiver_peer.h"

namespace preview {
namespace {

namespace fs = std::filesystem;
using testing::kTestKey;
using testing::ReceiverPeer;

// Runs the built agent as a separate process and judges it from outside: by exit code, response
// file, log, what the receiver stored and whether the source file survived. The tests are tables
// of cases run in one temporary directory, so several loops first remove what an earlier case
// left. Where a transfer is expected, the ReceiverPeer is made before the agent starts, because
// its port goes on the command line, and its result is read after the agent has ended.
class PreviewAgent : public testing::AgentProgramTest {
 protected:
  // Creates the work directory each time because tests remove it between cases. Names are
  // preserved, and the data limit is 1,048,576 bytes, well above the bodies sent here.
  ReceiverSettings Settings() {
    fs::create_directories(dir_ / "work");
    return ReceiverSettings{kTestKey, Path("work"), true, 1 << 20};
  }
  std::vector<std::string> WorkFiles() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "work")) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(PreviewAgent, SendsStoresAndDeletes) {
  // Without -delete the source is deleted, and only a final value of no keeps it, in either letter
  // case. The first row also shows that the stored extension is the received one: report.html
  // arrives as report.htm.
  struct {
    std::string name;
    std::vector<std::string> options;
    std::string stored;  // in the work directory
    std::string source;
    bool kept;
  } cases[] = {
      {"report.html", {"-src=Orders"}, "report.htm", "Orders", false},
      {"noext", {"-DELETE=NO"}, "noext", "", true},
      {"a.pdf", {"-delete=yes"}, "a.pdf", "", false},
      {"b.txt", {"-delete=maybe", "-delete=no"}, "b.txt", "", true},  // the last one wins
      {"c.txt", {"-delete=no", "-delete=other"}, "c.txt", "", false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    fs::remove_all(dir_ / "work");
    ReceiverPeer peer(Settings());
    // The case number makes each body different, so contents from another case can't pass for this
    // one.
    const std::string body = "case " + std::to_string(i) + std::string(3000, 'x');
    const std::string file = Write(cases[i].name, body);
    std::vector<std::string> args = {"-host=127.0.0.1", "-port=" + std::to_string(peer.port()), "-user=q",
                                     "-file=" + file};
    args.insert(args.end(), cases[i].options.begin(), cases[i].options.end());
    EXPECT_EQ(RunAgent(args), 0) << "case " << i << "\n" << Log();
    auto got = peer.Result();
    ASSERT_TRUE(got) << "case " << i;
    EXPECT_EQ(got->path, Path("work/" + cases[i].stored)) << "case " << i;
    EXPECT_EQ(Read(got->path), body) << "case " << i;
    EXPECT_EQ(got->source, cases[i].source) << "case " << i;
    EXPECT_FALSE(got->host.empty()) << "case " << i;
    // Exactly one file also proves that the numbered file used during the transfer is gone.
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{cases[i].stored}) << "case " << i;
    EXPECT_EQ(fs::exists(file), cases[i].kept) << "case " << i;
    EXPECT_EQ(Response(), "^field status\n0\n^field message\n[1001]Preview file sent\n") << "case " << i;
  }
}

// The banner is for someone at a terminal: started by the job server (standard output a
// file or a pipe) the agent prints nothing there; at a terminal (script's pseudo-terminal)
// it shows its banner.
TEST_F(PreviewAgent, TheBannerOnlyOnATerminal) {
  // The empty -host= makes the agent stop at its option check, so no receiver is needed for a look
  // at its output.
  const std::string agent = std::string(QV_BIN_DIR) + "/QvPvAgent -aii" + AgentIni(std::string("PreviewKey=") + kTestKey + "\n") +
                            " -all" + Path("agent.log") + " -arx" + Path("vorlane.rsp") + " -host=";
  struct Case {
    std::string command;  // run by sh, its standard output into out.txt
    bool banner;
  } const cases[] = {
      {agent + " > " + Path("out.txt"), false},
      {agent + " | cat > " + Path("out.txt"), false},
      {"script -qec '" + agent + "' /dev/null > " + Path("out.txt"), true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    fs::remove(Path("out.txt"));
    int error = 0;
    auto p = port::Process::Spawn({"/bin/sh", "-c", cases[i].command}, error);
    // Only the end of the shell is awaited; its exit code is not compared, since the empty host is
    // an error and the pipe would give cat's code instead.
    ASSERT_TRUE(p && p->Wait(60000)) << "case " << i;
    const std::string out = Read(Path("out.txt"));
    EXPECT_EQ(out.find("Preview Agent") != std::string::npos, cases[i].banner) << "case " << i << "\n" << out;
    if (!cases[i].banner) {
      EXPECT_EQ(out, "") << "case " << i;
    }
    // An agent that never started would print nothing either, so the log is searched for the
    // empty-host message.
    EXPECT_NE(Log().find("[1011]"), std::string::npos) << "case " << i << "\n" << Log();
  }
}

TEST_F(PreviewAgent, RunsThatSendNothing) {
  int error = 0;
  // Port 0 lets the system choose a free port. Nothing accepts during the run, so a connection
  // would stay queued until the check at the end of the case.
  auto idle = port::NetListener::Listen("127.0.0.1", 0, error);
  ASSERT_TRUE(idle);
  const std::string port = "-port=" + std::to_string(idle->port());
  const std::string keyed = std::string("PreviewKey=") + kTestKey + "\n";
  // Responses are compared as prefixes, as the message text goes on. Port 65536 is one above the
  // largest possible. A line feed in -src= or -user= is refused, because the control file is made
  // of lines.
  struct {
    std::vector<std::string> args;
    std::string options;
    int exit;
    std::string response;  // "" for none at all
  } cases[] = {
      {{"-host=qvpvskipABC", port}, keyed, 0, ""},
      {{"-host=127.0.0.1", "-port=0"}, keyed, 1, "^field status\n1\n^field message\n[1013]"},
      {{"-host=127.0.0.1", "-port=65536"}, keyed, 1, "^field status\n1\n^field message\n[1013]"},
      {{"-host=127.0.0.1", "-port=x"}, keyed, 1, "^field status\n1\n^field message\n[1013]"},
      {{port, "-host="}, keyed, 1, "^field status\n1\n^field message\n[1011]"},
      {{"-host=127.0.0.1", port, "-file="}, keyed, 1, "^field status\n1\n^field message\n[1012]"},
      {{"-host=127.0.0.1", port}, "", 1, "^field status\n1\n^field message\n[1015]"},
      {{"-host=127.0.0.1", port}, "PreviewKey=short\n", 1, "^field status\n1\n^field message\n[1016]"},
      {{"-host=127.0.0.1", port, "-src=a\nUdfA001h"}, keyed, 1, "^field status\n1\n^field message\n[1018]The value of -src="},
      {{"-host=127.0.0.1", port, "-user=q\nx"}, keyed, 1, "^field status\n1\n^field message\n[1018]The value of -user="},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Removed first, or a response from the case before would break the check that none was
    // written.
    fs::remove(Path("vorlane.rsp"));
    const std::string file = Write("out.pdf", "data");
    std::vector<std::string> args = cases[i].args;
    // A real file is added except where the empty -file= is itself the case.
    if (std::find(args.begin(), args.end(), "-file=") == args.end()) args.push_back("-file=" + file);
    EXPECT_EQ(RunAgent(args, cases[i].options), cases[i].exit) << "case " << i << "\n" << Log();
    if (cases[i].response.empty()) {
      EXPECT_FALSE(fs::exists(Path("vorlane.rsp"))) << "case " << i;
    } else {
      EXPECT_EQ(Response().substr(0, cases[i].response.size()), cases[i].response) << "case " << i << Response();
    }
    EXPECT_TRUE(fs::exists(file)) << "case " << i;
    // A wait of 0 only looks for a connection already queued; -1 means the agent made none.
    EXPECT_EQ(idle->Accept(0, error), -1) << "case " << i << ": something connected";
  }
}

TEST_F(PreviewAgent, FailuresOfTheFileAndTheConnection) {
  int error = 0;
  // Listening and then closing at the end of the block yields a port number where nothing answers.
  int closedPort = 0;
  {
    auto gone = port::NetListener::Listen("127.0.0.1", 0, error);
    closedPort = gone->port();
  }
  const std::string file = Write("out.pdf", "data");
  // Names under .invalid are reserved never to resolve, so the second case fails at the lookup.
  struct {
    std::vector<std::string> args;
    std::string response;
  } cases[] = {
      {{"-host=127.0.0.1", "-port=" + std::to_string(closedPort), "-file=" + file}, "[1035]"},
      {{"-host=no-such-host.invalid", "-file=" + file}, "[1033]"},
      {{"-host=127.0.0.1", "-file=" + Path("missing.pdf")}, "[1014]The file " + Path("missing.pdf") + " cannot be opened"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(RunAgent(cases[i].args), 1) << "case " << i;
    EXPECT_NE(Response().find("^field status\n1\n^field message\n" + cases[i].response), std::string::npos)
        << "case " << i << ": " << Response();
    EXPECT_TRUE(fs::exists(file)) << "case " << i;
  }
}

// The file changes between the announcement of its size (step 8) and its bytes: the
// receiver's hook runs before its acknowledgement of the data subcommand (its fourth).
TEST_F(PreviewAgent, FileThatGrowsOrShrinks) {
  const std::string body(5000, 'a');
  // Growing by 100 gives 5100 bytes, yet the announced 5000 are sent and the run succeeds with a
  // note. Cut to 1000, the file can't fill the announced length, so the run fails and nothing is
  // stored.
  struct {
    bool grow;
    int exit;
    std::string response;
    bool stored;
  } cases[] = {
      {true, 0, "^field status\n0\n^field message\n[1038]The file held 5100 bytes where 5000 were announced\n", true},
      {false, 1, "^field status\n1\n^field message\n[1038]The file held 1000 bytes where 5000 were announced\n", false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    fs::remove_all(dir_ / "work");
    // Written anew for each case, since the hook changes its size. Declared before the peer, it
    // outlives the hook that refers to it.
    const std::string file = Write("grow.txt", body);
    ReceiverPeer peer(Settings(), [&](int ack) {
      // Acknowledgements count from 0: job line, control subcommand, control file, data
      // subcommand. At 3 the size is already announced, but the agent still waits before sending
      // the contents.
      if (ack != 3) return;
      if (cases[i].grow)
        std::ofstream(file, std::ios::app | std::ios::binary) << std::string(100, 'b');
      else
        fs::resize_file(file, 1000);
    });
    EXPECT_EQ(RunAgent({"-host=127.0.0.1", "-port=" + std::to_string(peer.port()), "-file=" + file, "-delete=no"}),
              cases[i].exit)
        << "case " << i << "\n" << Log();
    EXPECT_EQ(Response(), cases[i].response) << "case " << i;
    auto got = peer.Result();
    EXPECT_EQ(got.has_value(), cases[i].stored) << "case " << i;
    if (got) {
      EXPECT_EQ(Read(got->path), body) << "case " << i;  // only the announced bytes
    }
    if (!cases[i].stored) {
      // The receiver had already created its numbered file, so an empty directory shows it was
      // removed.
      EXPECT_TRUE(WorkFiles().empty()) << "case " << i;
    }
  }
}

}  // namespace
}  // namespace preview
