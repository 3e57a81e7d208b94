// Removing an installation by its manifest: the files inside the prefix, the directories
// of the installation left empty, and the links that enabling its units made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/uninstall_host.h"
#include "port/testing/run_program.h"
#include "runtime/tests/temp_dir_test.h"

namespace install {
namespace {

namespace fs = std::filesystem;

class RemoveManifestTest : public TempDirTest {};

TEST_F(RemoveManifestTest, TheTreeIsAsBeforeTheInstall) {
  const std::string prefix = Path("usr"), units = Path("etc/systemd/system"), config = Path("etc/vorlane");
  // The system's own directories, there before the install.
  for (const char* d : {"/bin", "/share/doc", "/lib/x86_64-linux-gnu", "/lib/tmpfiles.d", "/lib/systemd/system"})
    fs::create_directories(prefix + d);
  // A link to the library directory, as a merged /usr has (the first unit is enabled
  // through it). Not lib/sysusers.d: the install makes it, the removal takes it away again.
  fs::create_directory_symlink(prefix + "/lib", Path("lib"));
  ASSERT_TRUE(port::TestWriteText(prefix + "/lib/tmpfiles.d/other.conf", "kept"));
  ASSERT_TRUE(port::TestWriteText(prefix + "/lib/systemd/system/cups.service", "kept"));
  fs::create_directories(units + "/multi-user.target.wants");
  fs::create_symlink("/lib/systemd/system/cups.service", units + "/multi-user.target.wants/cups.service");
  fs::create_directories(Path("etc"));
  ASSERT_TRUE(port::TestWriteText(Path("etc/other.conf"), "kept"));
  const std::vector<std::string> before = port::TestTree(dir_.string());
  const std::vector<std::string> files = {
      "/bin/qvserver", "/share/vorlane/fonts/fonts.conf", "/share/vorlane/tables/0to102.tbl",
      "/lib/x86_64-linux-gnu/vorlane/libqvutility.so", "/lib/tmpfiles.d/vorlane.conf", "/lib/sysusers.d/vorlane.conf",
      "/lib/systemd/system/VorlaneOrbanel.service", "/lib/systemd/system/VorlanePipeKeeper.service",
      "/share/vorlane/install_manifest.txt"};
  std::string manifest;
  for (const std::string& f : files) {
    fs::create_directories(fs::path(prefix + f).parent_path());
    ASSERT_TRUE(port::TestWriteText(prefix + f, "x"));
    if (!manifest.empty()) manifest += "\n";
    manifest += prefix + f;
  }
  // The configuration outside the prefix, and a file outside both, which stays.
  fs::create_directories(config);
  ASSERT_TRUE(port::TestWriteText(config + "/qvserver.ini", "x"));
  manifest = config + "/qvserver.ini\n" + Path("etc/other.conf") + "\n" + manifest;
  // As CMake writes it: no line end after the last path.
  ASSERT_TRUE(port::TestWriteText(prefix + "/share/vorlane/install_manifest.txt", manifest));
  // `systemctl enable`: the job server wanted by multi-user.target, the pipe manager too and
  // by a target of its own.
  const struct {
    std::string link, unit;
  } enabled[] = {{"multi-user.target.wants/VorlaneOrbanel.service", "VorlaneOrbanel.service"},
                 {"multi-user.target.wants/VorlanePipeKeeper.service", "VorlanePipeKeeper.service"},
                 {"graphical.target.requires/VorlanePipeKeeper.service", "VorlanePipeKeeper.service"}};
  for (std::size_t i = 0; i < std::size(enabled); ++i) {
    fs::create_directories(fs::path(units + "/" + enabled[i].link).parent_path());
    fs::create_symlink((i == 0 ? Path("lib") : prefix + "/lib") + "/systemd/system/" + enabled[i].unit,
                       units + "/" + enabled[i].link);
  }
  int error = 0;
  ASSERT_TRUE(RemoveManifest(prefix + "/share/vorlane/install_manifest.txt", prefix, error, units, config)) << error;
  EXPECT_EQ(port::TestTree(dir_.string()), before);
}

}  // namespace
}  // namespace install
