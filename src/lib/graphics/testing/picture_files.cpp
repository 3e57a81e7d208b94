/*
 * Gives picture tests a scratch directory, a way to run outside programs and a reader for binary
 * PPM data. GfxImageMagickDecode joins them: it converts a file to a PPM written beside it, loads
 * that and parses it into pixels.
 */
#include "lib/graphics/testing/picture_files.h"

#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "port/testing/run_program.h"

GfxTempDir::GfxTempDir() {
  char pattern[] = "/tmp/qvgfx-XXXXXX";
  const char* made = mkdtemp(pattern);
  dir_ = made != nullptr ? made : "/tmp";
}

GfxTempDir::~GfxTempDir() {
  std::error_code ec;
  // The fallback directory is shared, so it must never be removed. The error code form keeps a
  // failed removal from throwing out of the destructor.
  if (dir_ != "/tmp") std::filesystem::remove_all(dir_, ec);
}

std::string GfxTempDir::Write(const std::string& name, const std::string& bytes) const {
  const std::string path = Path(name);
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // tool is given its path.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

bool GfxRunTool(const std::vector<std::string>& argv) { return port::TestRunToExit(argv, 120000) == 0; }

std::string GfxReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

GfxRgbPicture GfxReadPpm(const std::string& data) {
  GfxRgbPicture p;
  std::size_t pos = 0;
  auto token = [&] {
    while (pos < data.size() && (std::isspace(static_cast<unsigned char>(data[pos])) || data[pos] == '#')) {
      if (data[pos] == '#')
        while (pos < data.size() && data[pos] != '\n') ++pos;
      else
        ++pos;
    }
    const std::size_t start = pos;
    while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    return data.substr(start, pos - start);
  };
  if (token() != "P6") return p;
  const int w = std::stoi(token()), h = std::stoi(token());
  if (token() != "255") return p;
  // Exactly one whitespace byte parts the header from the pixels; skipping more could swallow
  // pixel bytes that happen to equal a space or newline.
  ++pos;
  // Three bytes a pixel, with nothing left over: a 2 by 1 picture needs exactly 6.
  if (data.size() - pos != 3 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return p;
  p.width = w;
  p.height = h;
  p.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(pos), data.end());
  return p;
}

GfxRgbPicture GfxImageMagickDecode(const std::string& path) {
  const std::string out = path + ".ref.ppm";
  if (!GfxRunTool({"convert", path, "-depth", "8", "ppm:" + out})) return {};
  return GfxReadPpm(GfxReadFile(out));
}
