#include "printagent/drivers/tests/overlay_test.h"

#include "printagent/merge/jobstate.h"

void OverlayTest::SetUp() {
  DriverTest::SetUp();
  JobState& j = Job();
  LoadedForm& lf = j.loadedForm;
  lf.path = "inv.mdf";
  lf.timestamp = "202612170930";
  lf.macroBegin = FormBlob{true, "\x1b&f%dY\x1b&f0X"};
  lf.macroEnd = FormBlob{true, "\x1b&f1X"};
  j.active.macronum = 1;
  j.active.macrotype = 'T';
  j.active.macroquota = -1;
  j.JustInTimeMacros = 0;
}

void OverlayTest::UseOverlays(const std::vector<std::string>& overlays) {
  JobState& j = Job();
  LoadedForm& lf = j.loadedForm;
  lf.memory = "FORMHEAD";
  j.formpages.assign(overlays.size(), FormPage{});
  for (std::size_t i = 0; i < overlays.size(); ++i) {
    j.formpages[i].dataOffset = static_cast<int64_t>(lf.memory.size());
    j.formpages[i].dataSize = static_cast<int32_t>(overlays[i].size());
    lf.memory += overlays[i];
  }
  lf.inMemory = true;
  lf.memoryPos = 0;
  lf.fileSize = static_cast<int64_t>(lf.memory.size());
}
