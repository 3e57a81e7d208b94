// kivo_probe from a process of its own: the library loads, fills its vocabulary at start-up
// and answers values, trees and paths as a program linking it sees them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The tests start the probe program through a shell, read what it writes to standard output and
// compare that byte for byte with expected text. Errors are printed there as "error" lines, so
// they are compared like any other answer. The vocabulary is checked against two data files, while
// values, measures, trees and paths are checked against rows in the code. A pipe that cannot be
// opened gives an empty text, which then fails the comparison of a row that expects output.
std::string runProbe(const std::string& arguments) {
  const std::string command = std::string(KIVO_PROBE) + " " + arguments;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buffer{};
  // Appends exactly n bytes, since the buffer has no terminator, and stops at the first empty
  // read.
  for (size_t n; pipe && (n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;) out.append(buffer.data(), n);
  return out;
}

// Blank lines and "#" lines are left out, and each kept row ends in a newline even if the file's
// last line has none.
std::string dataRows(const std::string& file) {
  std::ifstream in(std::string(QV_TEST_DATA) + "/" + file);
  std::string rows;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') rows += line + "\n";
  return rows;
}

TEST(KivoProbe, VocabularyInFillOrder) {
  // Order counts: all vocabulary rows come first, then the relations.
  EXPECT_EQ(runProbe("vocab"), dataRows("vocabulary.tsv") + dataRows("relations.tsv"));
}

TEST(KivoProbe, ValuesAndMeasures) {
  // A measure row shows the unit and value, then the length in inches or its own unit's
  // companions; for 1in that is 25.4 mm, 72 pt, 2.54 cm and 72000 thousandths of a point.
  const struct {
    const char* arguments;
    const char* output;
  } cases[] = {
      {"attr KivoBool 1", "1\n"},
      {"attr KivoBool yes", "error 29216\n"},
      {"attr KivoInt 12abc", "error 29194\n"},
      {"attr KivoDouble 0.123456704", "0.1234567\n"},
      {"attr KivoMeasurement 2.5cm", "2.5cm\n"},
      {"attr KivoUnitEnum PT", "error 29216\n"},
      {"attr KivoSelectEnum embed", "embed\n"},
      {"measure 1in", "in\t1\t25.4\t72\t2.54\t72000\n"},
      // Millimetres and centimetres count in 1/25,000 mm: 10pt is 88,194 of them.
      {"measure 10pt", "pt\t0.138888889\t3.52776\t10\t0.352776\t10000\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(runProbe(c.arguments), c.output) << c.arguments;
}

// tree and resolve on tests/data/probe.xml.
const std::string kFile = std::string(QV_TEST_DATA) + "/probe.xml";

// A path step is the node's name and its position among siblings of that name, so the second "a"
// is a[2] and unnamed nodes are just [1].
TEST(KivoProbeTree, OneLinePerNodeThenTheErrors) {
  // The "bad" font's use text has no "#": one 29217.
  EXPECT_EQ(runProbe("tree " + kFile),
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
  EXPECT_EQ(runProbe("tree " + kFile + ".missing"), "error 16587\n");
}

TEST(KivoProbeTree, Resolve) {
  // The single quotes are for the shell, which would otherwise expand "*" and "$data" before the
  // probe sees them. "b" gives no line and no error, because such nodes exist only below "a".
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
  for (const auto& c : cases) EXPECT_EQ(runProbe("resolve " + kFile + " " + c.expression), c.output) << c.expression;
}

}  // namespace
