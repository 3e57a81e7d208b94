// The view manager's log and its backup, and one view manager a user.
#include <stdlib.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "preview/viewer_instance.h"
#include "preview/viewer_log.h"
#include "runtime/tests/temp_dir_test.h"

namespace preview {
namespace {

namespace fs = std::filesystem;

class ViewerParts : public TempDirTest {};

TEST_F(ViewerParts, LogLinesAndItsBackup) {
  ViewerLog log;
  Write("QvPreView.Log", "from an earlier run\n");
  ASSERT_TRUE(log.Open(Path("QvPreView.Log")));
  log.Write("Started...\n");
  EXPECT_TRUE(std::regex_match(Read(Path("QvPreView.Log")),
                               std::regex("[0-9]{8} [0-9]{2}:[0-9]{2}:[0-9]{2} View Manager: Started\\.\\.\\.\n")));
  const std::string line(99, 'x');
  while (fs::file_size(Path("QvPreView.Log")) <= kViewerLogLimit) log.Write(line + "\n");
  EXPECT_FALSE(fs::exists(Path("QvPreView.Bak")));
  log.Write("after\n");
  // The line past the limit starts the new log, with the old one saved beside it.
  const std::string backup = Read(Path("QvPreView.Bak"));
  EXPECT_GT(backup.size(), kViewerLogLimit);
  EXPECT_NE(backup.find("Log file reached maximum size.  Saving to " + Path("QvPreView.Bak") + ".\n"), std::string::npos);
  const std::string now = Read(Path("QvPreView.Log"));
  EXPECT_LT(now.size(), 200u);
  EXPECT_NE(now.find("View Manager: after\n"), std::string::npos);
}

TEST_F(ViewerParts, OneViewManagerAUser) {
  ::setenv("QV_RUNTIME_DIR", Path("run").c_str(), 1);
  int error = 0;
  {
    auto first = SingleInstance::Take(error);
    ASSERT_TRUE(first);
    std::atomic<int> shown{0};
    ASSERT_TRUE(first->Serve([&] { ++shown; }));
    EXPECT_FALSE(SingleInstance::Take(error));
    EXPECT_EQ(error, EWOULDBLOCK);
    EXPECT_TRUE(AskRunningToShow());
    for (int i = 0; i < 100 && shown == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(shown, 1);
  }
  // Once the first has gone, the next start is the first.
  EXPECT_FALSE(AskRunningToShow());
  EXPECT_TRUE(SingleInstance::Take(error));
  ::unsetenv("QV_RUNTIME_DIR");
}

// The lock lives in the user's own runtime directory, never the service's; one that cannot
// be made is a failure of its own (not "another view manager runs"), naming its reason.
TEST_F(ViewerParts, TheLockIsTheUsersAndAFailureIsNoOtherInstance) {
  Write("a-file", "not a directory\n");
  const struct {
    const char* qvRuntime;  // nullptr: unset
    const char* xdgRuntime;
    std::string lock;  // the lock file's path, relative to the test directory
    int error;         // of Take; 0: taken
  } cases[] = {
      {nullptr, "xdg", "xdg/vorlane/Vorlane_QvPrintPreview.lock", 0},
      {"own", "xdg", "own/Vorlane_QvPrintPreview.lock", 0},
      {nullptr, "a-file", "a-file/vorlane/Vorlane_QvPrintPreview.lock", ENOTDIR},
  };
  for (const auto& c : cases) {
    if (c.qvRuntime) ::setenv("QV_RUNTIME_DIR", Path(c.qvRuntime).c_str(), 1);
    else ::unsetenv("QV_RUNTIME_DIR");
    ::setenv("XDG_RUNTIME_DIR", Path(c.xdgRuntime).c_str(), 1);
    int error = -1;
    auto taken = SingleInstance::Take(error);
    EXPECT_EQ(SingleInstance::LockPath(), Path(c.lock)) << c.lock;
    EXPECT_EQ(error, c.error) << c.lock;
    EXPECT_EQ(taken.has_value(), c.error == 0) << c.lock;
    EXPECT_NE(error, EWOULDBLOCK) << c.lock;
    if (taken) {
      EXPECT_EQ(fs::status(fs::path(Path(c.lock)).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    }
  }
  ::unsetenv("QV_RUNTIME_DIR");
  ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace preview
