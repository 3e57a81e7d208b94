// The probe run as its own process, in a working directory and with a PATH of its own: the
// merged document, the error ids, the completion code, and the logs it writes read by
// xmllint and by a regular expression of the text log's line layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "lib/formsvc/agent/tests/agent_fixture.h"

namespace {

const char* const kciPlanted = "<kivo><config><quillex><common><other/></common></quillex></config></kivo>";

struct ProbeRun {
  int status = -1;
  std::string out;
};

class AgentProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"bin", "work"}) std::filesystem::create_directory(dir_.file(sub));
  }
  // The probe in dir/work with PATH=dir/bin, TZ fixed.
  ProbeRun probe(const std::string& options, const std::string& arguments) {
    ProbeRun r;
    const std::string command = "cd '" + dir_.file("work") + "' && env PATH='" + dir_.file("bin") +
                                "' TZ=UTC0 '" KIVOAGENT_PROBE "' " + options + " -- " + arguments;
    r.out = agentRun(command, &r.status);
    return r;
  }
  AgentTempDir dir_;
};

TEST_F(AgentProbe, PrintsTheMergedConfigurationTheErrorsAndTheCompletion) {
  agentWriteFile(dir_.file("bin/qvxml.kci"), "<kivo><config><quillex><common><bogus/></common></quillex></config></kivo>");
  agentWriteFile(dir_.file("bin/qvxml"), "");
  agentWriteFile(dir_.file("work/qvxml.kci"), kciPlanted);
  const struct {
    std::string options, arguments;
    std::vector<std::string> shows;
  } cases[] = {
      {"--argv0=" + dir_.file("bin/qvxml"), "data.record=invoice log.to=memory",
       {"<record>invoice</record>", "<to>memory</to>", "errors: 29203\n", "completion: 2\n"}},
      {"--argv0=" + dir_.file("bin/qvxml") + " --send=1", "log.to=memory", {"completion: 1\n"}},
      {"--argv0=" + dir_.file("bin/qvxml"), "log.to=memory verbose",
       {"errors: 29203\n", "raised: 29245\n", "completion: 2\n"}},
      // The built-in log goes nowhere: nothing is sent.
      {"--argv0=" + dir_.file("bin/qvxml"), "verbose", {"errors: 29203\n", "raised: 29245\n", "completion: 0\n"}},
      // Found along PATH from a bare name, not the kci planted in the working directory.
      {"--argv0=qvxml", "", {"errors: 29203\n"}},
      {"--argv0=" + dir_.file("nothing/qvxml") + " --root=config.pa", "copies=3", {"<copies>3</copies>"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const ProbeRun r = probe(cases[i].options, cases[i].arguments);
    EXPECT_EQ(r.status, 0) << r.out;
    for (const std::string& s : cases[i].shows) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
  }
  // The document the probe prints is well-formed.
  const ProbeRun r = probe("--argv0=" + dir_.file("bin/qvxml"), "");
  agentWriteFile(dir_.file("merged.xml"), r.out.substr(0, r.out.find("\nerrors:")));
  int status = -1;
  const std::string lint = agentRun("xmllint --noout '" + dir_.file("merged.xml") + "'", &status);
  EXPECT_EQ(status, 0) << lint;
}

TEST_F(AgentProbe, MessagesWithLineBreaksInBothLogs) {
  agentWriteFile(dir_.file("bin/qvxml.kci"), "<kivo><config><quillex><common/></quillex></config></kivo>");
  const std::string xmlLog = dir_.file("agent.xml"), textLog = dir_.file("text.log");
  // The text log comes from a file of its own, so both logs are sections of their own.
  agentWriteFile(dir_.file("text.kci"), "<kivo><config><quillex><common><log><to>orbanel</to><uri>" + textLog +
                                            "</uri></log></common></quillex></config></kivo>");
  const ProbeRun run = probe("--argv0=" + dir_.file("bin/qvxml") + " --send=4",
                             "-config " + dir_.file("text.kci") + " log.to=uri log.uri=" + xmlLog);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("completion: 1\n"), std::string::npos) << run.out;

  // 4 messages of each of the three severities, in both logs.
  int status = -1;
  const std::string count =
      agentRun("xmllint --noent --xpath 'count(//message)' '" + xmlLog + "'", &status);
  EXPECT_EQ(status, 0) << count;
  EXPECT_EQ(count.substr(0, count.find_first_not_of("0123456789")), "12") << count;
  const std::string lint = agentRun("xmllint --noent --noout '" + xmlLog + "'", &status);
  EXPECT_EQ(status, 0) << lint;

  std::istringstream lines(agentReadFile(textLog));
  const std::regex layout(
      R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} .+: \[29234\] (information|warning|fatal error): )"
      R"(probe message \d+ second line  third line)");
  int n = 0;
  for (std::string line; std::getline(lines, line); ++n) EXPECT_TRUE(std::regex_match(line, layout)) << line;
  EXPECT_EQ(n, 12);
}

}  // namespace
