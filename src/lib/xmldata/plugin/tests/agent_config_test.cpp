// The import agent's configuration: its built-in text, and the files its path check admits.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/xmldata/plugin/import_paths.h"
#include "lib/xmldata/plugin/xml_to_dat.h"

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened yields an empty string rather than an error, which is why the
  // caller asserts that the text is not empty.
  s << in.rdbuf();
  return s.str();
}

qvString Q(const std::string& s) { return qvString(s.c_str(), nullptr); }

TEST(XmlToDatConfiguration, TheBuiltInTextIsTheImportLayout) {
  // The configuration library's fixture of the same layout, kept there for its loader's tests.
  std::string expected = ReadWhole(QV_CONFIG_TEST_DATA "/import_builtin.kci");
  while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
  ASSERT_FALSE(expected.empty());
  qvXMLToDat agent;
  EXPECT_EQ(std::string(static_cast<const char*>(agent.getDefaultConfigurationString())), expected);
  // The addresses are compared, not the texts: a second, temporary agent must return the same
  // static string, which outlives it.
  EXPECT_EQ(&agent.getDefaultConfigurationString(), &qvXMLToDat().getDefaultConfigurationString())
      << "one text for the process";
}

TEST(XmlToDatConfiguration, ThePathCheckAdmitsTheHandedFilesAndThoseTheKciNames) {
  char dirPattern[] = "/tmp/xmltrans-paths-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
  ASSERT_NE(mkdtemp(dirPattern), nullptr);
  const std::string dir = dirPattern;
  const std::string kci = dir + "/qvmerge.kci";
  // The blanks around the path inside the uri element are deliberate: the log is admitted below
  // only if they are trimmed.
  std::ofstream(kci) << "<?xml version=\"1.0\"?><kivo><config><quillex><common><log><to>uri</to>"
                        "<uri> " << dir << "/import.log </uri></log></common></quillex></config></kivo>";
  // a1 has leading blanks and a2 a relative path, and both must be admitted. a3 sets a uri under
  // another name and a4 only begins like "data.uri", so neither may admit its file.
  std::string a0 = kci, a1 = "  data.uri=" + dir + "/in.xml", a2 = "data.xsl.uri=style.xsl",
              a3 = "log.uri=" + dir + "/evil.log", a4 = "data.urix=" + dir + "/other.xml";
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data()};
  qvXMLImportPaths paths;
  paths.AdmitArguments(5, argv);
  paths.AdmitConfigurationFile(Q(kci));
  struct Case {
    std::string path;
    // The expected result is 1 for the two argument files, also in other spellings, and for the
    // log named in the configuration. The configuration file itself expects 0: it is argv[0], and
    // its text does not name it.
    int admitted;
  } const cases[] = {
      {dir + "/in.xml", 1},
      {dir + "/./sub/../in.xml", 1},
      {"style.xsl", 1},
      {"./style.xsl", 1},
      {dir + "/import.log", 1},
      {dir + "/evil.log", 0},
      {dir + "/other.xml", 0},
      {kci, 0},
      {"/etc/passwd", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(paths.Admits(Q(c.path)), c.admitted) << c.path;
  // The function object from Check must give the same answer as a direct call to Admits.
  EXPECT_EQ(paths.Check()(Q(dir + "/in.xml")), 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
