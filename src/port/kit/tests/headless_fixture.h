// A test with the kit's headless backend installed (and forgotten afterwards) in a
// temporary directory of its own.
#pragma once

#include "port/kit/headless.h"
#include "runtime/tests/temp_dir_test.h"

class HeadlessKitTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    h = &kit::InstallHeadless();
  }
  void TearDown() override {
    kit::KitReset();
    TempDirTest::TearDown();
  }
  kit::Headless* h = nullptr;
};
