// kivo_probe's tree and resolve commands on tests/data/probe.xml, from a process of its own.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Runs the probe program on one XML file and compares its standard output with the full expected
// text, line order included. The tree command walks the nodes and prints the load errors after
// them, and the resolve command prints the path of each node an expression finds. A failure to
// open the file or to read an expression comes back as an "error" line in the same output.
std::string probe(const std::string& arguments) {
  const std::string command = std::string(KIVO_PROBE) + " " + arguments;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buffer{};
  for (size_t n; pipe && (n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;) out.append(buffer.data(), n);
  return out;
}

const std::string kFile = std::string(QV_TEST_DATA) + "/probe.xml";

TEST(KivoProbeTree, OneLinePerNodeThenTheErrors) {
  // The "bad" font's use text has no "#": one 29217.
  EXPECT_EQ(probe("tree " + kFile),
            "root[1]\tnode\n"
            "root[1]/[1]\tproto\n"
            "root[1]/[1]/[1]\tfont\n"
            "root[1]/a[1]\tnode\n"
            "root[1]/a[1]/b[1]\tnode\n"
            "root[1]/a[2]\tnode\n"
            "root[1]/a[2]/b[1]\tnode\n"
            "root[1]/a[2]/b[2]\tnode\n"
            "root[1]/user[1]\tfont\n"
            "root[1]/bad[1]\tfont\n"
            "root[1]/l[1]\tlink\n"
            "root[1]/l[1]/[1]\t#text\n"
            "error 29217\n");
  EXPECT_EQ(probe("tree " + kFile + ".missing"), "error 16587\n");
}

// A star takes every match at its step, so 'a[*].b[*]' gives one b under the first a and two under
// the second. Finding nothing is an empty answer, while a malformed expression is an error.
TEST(KivoProbeTree, Resolve) {
  const struct {
    const char* expression;
    const char* output;
  } cases[] = {
      {"'a[*].b[*]'", "root[1]/a[1]/b[1]\nroot[1]/a[2]/b[1]\nroot[1]/a[2]/b[2]\n"},
      {"'a[2].b[2]'", "root[1]/a[2]/b[2]\n"},
      {"user", "root[1]/user[1]\n"},
      {"b", ""},
      {"'a..b'", "error 29184\n"},
      {"'$data'", "error 29184\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(probe("resolve " + kFile + " " + c.expression), c.output) << c.expression;
}

}  // namespace
