// The view manager's log and its backup, and one view manager a user.
#include <stdlib.h>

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
  {
    auto first = SingleInstance::Take();
    ASSERT_TRUE(first);
    std::atomic<int> shown{0};
    ASSERT_TRUE(first->Serve([&] { ++shown; }));
    EXPECT_FALSE(SingleInstance::Take());
    EXPECT_TRUE(AskRunningToShow());
    for (int i = 0; i < 100 && shown == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(shown, 1);
  }
  // Once the first has gone, the next start is the first.
  EXPECT_FALSE(AskRunningToShow());
  EXPECT_TRUE(SingleInstance::Take());
  ::unsetenv("QV_RUNTIME_DIR");
}

}  // namespace
}  // namespace preview
