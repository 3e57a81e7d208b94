// The shared body of the image readers' fuzz targets: each input is written to a file in
// a private directory that the agent trusts (the directory of its INI file) and read by
// one reader twice, once for a colour PostScript device and once for a monochrome PCL
// device that turns the picture by 90 degrees and scales it by 3/2, so that the grey
// conversion, the dithering, the rotation and the scaling see every image a reader lets
// through.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "port/testing/fuzz_scratch_dir.h"
#include "printagent/drivers/testing/recording_driver.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/jobstate.h"
#include "printagent/render/image_io.h"
#include "printagent/render/image_row.h"
#include "runtime/log.h"
#include "runtime/profile.h"

using FuzzReader = int (*)(const char*, int, int, ImageRecord&);

inline int FuzzImageReader(FuzzReader reader, const char* fileName, const uint8_t* data, std::size_t size) {
  static RecordingDriver driver;
  static std::string dir;
  static bool started = [] {
    dir = qvtest::FuzzScratchDir("qvfuzz-img");
    std::FILE* ini = std::fopen((dir + "/qvmerge.ini").c_str(), "wb");
    if (ini != nullptr) std::fclose(ini);
    ProfileSetFile(dir + "/qvmerge.ini");
    driver.SetKeepImageRows(false);
    InstallDriverServices(&driver);
    FormSteps().MoveToCurrentPosition = [] { return 0; };
    LogInit("fuzz");
    LogSetVerbosity(1000);
    // Pictures of up to 2^18 pixels keep each run short.
    ImagePixelLimit() = int64_t{1} << 18;
    return true;
  }();
  (void)started;
  const std::string path = dir + "/" + fileName;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) return 0;
  for (int pass = 0; pass < 2; ++pass) {
    driver.Clear();
    InitJobState();
    Job().curpage = -1;
    Job().curfield = -1;
    Job().OutputLanguage = pass == 0 ? 1 : 0;
    driver.SetImageScale(pass == 0 ? 1.0 : 1.5);
    ImageRecord record;
    record.rotation = pass == 0 ? 0 : 90;
    reader(path.c_str(), 0, 0, record);
    FreeJobState();
  }
  return 0;
}
