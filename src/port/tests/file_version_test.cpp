// The version note the build writes into every binary, read back from this test program,
// from a built program and shared library, and checked against readelf's own reading.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "port/file.h"
#include "port/file_version.h"

namespace {

std::string CommandOutput(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

TEST(FileVersion, EveryBinaryCarriesTheNote) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (const std::string& path : {self, std::string(QV_BIN_DIR) + "/pipekeeper",
                                  std::string(QV_BIN_DIR) + "/../lib/libqvutility.so"}) {
    auto version = port::FileVersion(path);
    ASSERT_TRUE(version) << path;
    EXPECT_EQ(*version, "5.5.0.308") << path;
    // readelf lists it among the notes: owner Vorlane, 10 bytes of description.
    const std::string notes = CommandOutput("readelf -n '" + path + "'");
    EXPECT_NE(notes.find("Vorlane              0x0000000a"), std::string::npos) << path << "\n" << notes;
  }
  EXPECT_EQ(port::OwnFileVersion(), port::FileVersion(self));
}

TEST(FileVersion, FilesWithoutOne) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  auto image = port::ReadWholeFile(self);
  ASSERT_TRUE(image);
  struct {
    std::string bytes;
  } cases[] = {
      {""},
      {"not an ELF file at all, but long enough to have a header of sixty-four bytes......"},
      {image->substr(0, 64)},   // the header, its program headers cut off
      {image->substr(0, 600)},  // the headers, the notes cut off
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_FALSE(port::FileVersionOfImage(cases[i].bytes)) << "case " << i;
  EXPECT_EQ(port::FileVersionOfImage(*image), "5.5.0.308");
  EXPECT_FALSE(port::FileVersion("/nonexistent/file"));
  EXPECT_FALSE(port::FileVersion("/etc/hostname"));
}

}  // namespace
