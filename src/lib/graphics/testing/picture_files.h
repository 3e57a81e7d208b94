// Test support for pictures: a private directory, files written into it, ImageMagick run
// on them (no shell: an argument vector) and the binary PPM it writes read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A directory of its own under /tmp, removed with everything in it when it goes.
class GfxTempDir {
 public:
  GfxTempDir();
  ~GfxTempDir();
  GfxTempDir(const GfxTempDir&) = delete;
  GfxTempDir& operator=(const GfxTempDir&) = delete;
  const std::string& dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Writes bytes to the file name in the directory; its path.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string dir_;
};

// A decoded picture: red, green, blue per pixel, rows from the top.
struct GfxRgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[3 * (static_cast<std::size_t>(y) * width + x)]; }
};

// Runs a program found on PATH with its arguments to its end (two minutes at most); true
// when it exits with 0.
bool GfxRunTool(const std::vector<std::string>& argv);
// What `convert FILE ppm:-` decodes from the file (8 bits a channel); an empty picture
// when ImageMagick fails.
GfxRgbPicture GfxImageMagickDecode(const std::string& path);
// A binary PPM (P6, maxval 255) read from its bytes; empty when it is not one.
GfxRgbPicture GfxReadPpm(const std::string& bytes);
// The whole file; empty when it cannot be read.
std::string GfxReadFile(const std::string& path);
