// Start-up in a process of its own (the probe program): where the catalogue is found, in
// which language, the failure when there is none, and the version check of a plug-in
// loaded before start-up.
#include "lib/platform/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "port/process.h"

namespace fs = std::filesystem;

namespace {

// A private directory, removed with the object.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string templ = (fs::temp_directory_path() / "qvutility-XXXXXX").string();
    path = mkdtemp(templ.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// Runs the probe and gives back the name=value lines it wrote.
std::map<std::string, std::string> Probe(const std::string& probe, const std::vector<std::string>& args) {
  TempDir out;
  const std::string file = (out.path / "out").string();
  std::vector<std::string> argv = {probe, file};
  argv.insert(argv.end(), args.begin(), args.end());
  int error = 0;
  auto p = port::Process::Spawn(argv, error);
  EXPECT_TRUE(p) << error;
  std::map<std::string, std::string> result;
  if (!p || !p->Wait(60000)) return result;
  EXPECT_EQ(p->Exit()->code, 0);
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) result[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return result;
}

const std::vector<std::string> kNoLocale = {"LC_ALL=", "LC_MESSAGES="};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& more) {
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

std::string EnglishText() {
  std::ifstream in(fs::path(QV_LIBRARY_FILE).parent_path() / "ResourcesEn.cat");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("16583=", 0) == 0) return line.substr(6);
  return {};
}

TEST(QvVersionChecker, IsCorrect) {
  struct Case {
    const char* version;
    int correct;
  } cases[] = {{"1.3.2211.7", 1}, {"1.3.2211.0", 1}, {"1.3.2212.0", 0}, {"1.4.0.0", 0},
               {"1.3", 1},        {"1", 0},          {"", 0},           {"2.3.2211.0", 0}};
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(qvVersionChecker::IsCorrect(cases[i].version), cases[i].correct) << "case " << i;
}

// The probe sits in bin/, the library and its catalogue in lib/.
TEST(QvUtilityInit, ProgramElsewhereFindsTheCatalogue) {
  const std::string english = EnglishText();
  ASSERT_FALSE(english.empty());
  for (const char* lang : {"LANG=en_US.UTF-8", "LANG=de_DE.UTF-8", "LANG=C"}) {
    auto r = Probe(QV_PROBE, With(With({"resources"}, kNoLocale), {lang}));
    EXPECT_EQ(r["text"], english) << lang;
    EXPECT_EQ(r["found"], "1") << lang;
  }
}

// Copies of the probe and the library in a tree of their own, with the catalogues given.
struct ProbeTree {
  TempDir dir;
  std::string probe;
  explicit ProbeTree(const std::map<std::string, std::string>& catalogues) {
    fs::create_directories(dir.path / "bin");
    fs::create_directories(dir.path / "lib");
    probe = (dir.path / "bin" / "qvutility_probe").string();
    fs::copy_file(QV_PROBE, probe);
    fs::copy_file(QV_LIBRARY_FILE, dir.path / "lib" / fs::path(QV_LIBRARY_FILE).filename());
    for (const auto& [name, text] : catalogues) std::ofstream(dir.path / "lib" / name) << text;
  }
  std::vector<std::string> Env(const char* lang) const {
    return With(kNoLocale, {lang, "QV_HOME=" + dir.path.string()});
  }
};

TEST(QvUtilityInit, LanguageCodesInOrder) {
  ProbeTree tree({{"ResourcesEn.cat", "16583=english\n"}, {"ResourcesdeDE.cat", "16583=deutsch\n"},
                  {"Resourcesfr.cat", "16583=fran\xC3\xA7" "ais\n"}});
  struct Case {
    const char* lang;
    const char* text;
  } cases[] = {{"LANG=de_DE.UTF-8", "deutsch"}, {"LANG=fr_CA.UTF-8", "fran\xC3\xA7" "ais"}, {"LANG=it_IT", "english"},
               {"LANG=../../x", "english"}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto env = tree.Env(cases[i].lang);
    env.insert(env.begin(), "resources");
    auto r = Probe(tree.probe, env);
    EXPECT_EQ(r["text"], cases[i].text) << "case " << i;
  }
}

TEST(QvUtilityInit, NoCatalogueNamesTheFile) {
  ProbeTree tree({});
  auto env = tree.Env("LANG=en_US.UTF-8");
  env.insert(env.begin(), "init");
  auto r = Probe(tree.probe, env);
  EXPECT_EQ(r["failure"], "Resourcesen.cat");
  EXPECT_EQ(r["message"], "Unable to locate resource file: Resourcesen.cat");
  env = tree.Env("LANG=en_US.UTF-8");
  env.insert(env.begin(), "resources");
  r = Probe(tree.probe, env);
  EXPECT_EQ(r["text"], "");  // before start-up: quietly nothing
  EXPECT_EQ(r["found"], "0");
  EXPECT_EQ(r["file"], "Resourcesen.cat");
  // Told not to use a catalogue, start-up neither searches nor fails.
  env = tree.Env("LANG=en_US.UTF-8");
  env.insert(env.begin(), "nosearch");
  r = Probe(tree.probe, env);
  EXPECT_EQ(r["init"], "ok");
}

// Plug-ins loaded before start-up only record; the first mismatch is what is reported,
// and start-up with the check raises it.
TEST(QvUtilityInit, VersionsRecordedBeforeStartUp) {
  const std::string current = kQvUtilityVersion;
  struct Case {
    std::vector<std::string> args;
    const char *ok, *version, *library, *raised;
  } cases[] = {
      {{current, QV_PLUGIN_OLD}, "0", "1.4.0.0", "plugin-old", "1.4.0.0"},
      {{current, QV_PLUGIN_OLD, QV_PLUGIN_OTHER}, "0", "1.4.0.0", "plugin-old", "1.4.0.0"},
      {{current, QV_PLUGIN_CURRENT}, "1", "", "", "none"},
      {{"9.9.9.9", QV_PLUGIN_CURRENT}, "0", "9.9.9.9", "", "9.9.9.9"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto r = Probe(QV_PROBE, With({"version"}, cases[i].args));
    EXPECT_EQ(r["ok"], cases[i].ok) << "case " << i;
    EXPECT_EQ(r["version"], cases[i].version) << "case " << i;
    EXPECT_EQ(r["library"], cases[i].library) << "case " << i;
    EXPECT_EQ(r["raised"], cases[i].raised) << "case " << i;
  }
}

}  // namespace
