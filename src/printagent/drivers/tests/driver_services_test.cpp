/*
 * Checks that the free output functions pass their calls and results through the installed driver,
 * and fail with -99 when there is none. ScopedDriverServices installs the recording driver for one
 * block, and its trace is compared after the block has ended.
 */
#include "printagent/drivers/driver_services.h"

#include <gtest/gtest.h>

#include "printagent/drivers/testing/recording_driver.h"
#include "runtime/log.h"
#include "runtime/nvlist.h"

namespace {

// With no driver installed every operation fails and says why; nothing can pass for
// output written.
TEST(DriverServices, NoDriverInstalled) {
  ASSERT_EQ(InstalledDriverServices(), nullptr);
  LogInit("t");
  EXPECT_EQ(WriteOutput("x", 1), -99);
  EXPECT_EQ(StartDocument(), -99);
  OutputHandle h = kOutputClosed;
  EXPECT_EQ(OpenOutputDestination(h), -99);
  EXPECT_EQ(h, kOutputClosed);
  // The message names the last call that failed, not WriteOutput or StartDocument before it.
  EXPECT_STREQ(NVListGet(nullptr, "@P1"),
               "No printer language driver is installed for OpenOutputDestination");
}

TEST(DriverServices, ForwardsToTheInstalledDriver) {
  RecordingDriver driver;
  {
    ScopedDriverServices installed(driver);
    EXPECT_EQ(WriteOutputString("abc"), 0);
    EXPECT_EQ(WriteOutput("de", 2), 0);
    EXPECT_EQ(MoveCursor(10, 20, 0), 1);
    // Four different values, so that a swapped coordinate would show in the trace.
    int x1 = 1, y1 = 2, x2 = 3, y2 = 4;
    EXPECT_EQ(RotateBox(90, 0, 0, x1, y1, x2, y2), 1);
    EXPECT_EQ(ScaleBarWidth(7), 7);
    EXPECT_EQ(GetPCLXLUnits(), 600);
    driver.SetResult("EndDocument", -8);
    EXPECT_EQ(EndDocument(), -8);
    OutputHandle h = kOutputClosed;
    EXPECT_EQ(OpenOutputDestination(h), 1);
    EXPECT_EQ(h, kOutputViaPort);
  }
  EXPECT_EQ(InstalledDriverServices(), nullptr);
  EXPECT_EQ(driver.output(), "abcde");
  EXPECT_EQ(driver.Trace(),
            "WriteOutputString(abc)\nWriteOutput(2)\nMoveCursor(10,20,0)\nRotateBox(90,0,0,1,2,3,4)\n"
            "ScaleBarWidth(7)\nGetPCLXLUnits()\nEndDocument()\nOpenOutputDestination(0)\n");
  // Counts by exact name: the WriteOutputString call is not included.
  EXPECT_EQ(driver.Count("WriteOutput"), 1);
}

}  // namespace
