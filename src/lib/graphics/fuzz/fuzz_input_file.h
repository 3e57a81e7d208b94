// The fuzz targets of pictures read files: each input is written to a file of the given
// name in a private directory, made on the first call and removed at exit.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "port/testing/fuzz_scratch_dir.h"

// The path of the file now holding the input; empty when it cannot be written.
inline std::string FuzzInputFile(const char* name, const uint8_t* data, std::size_t size) {
  // Kept for the process: the directory is removed at exit.
  static const std::string& dir = qvtest::FuzzScratchDir("qvfuzz-picture");
  const std::string path = dir + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return {};
  const bool written = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  return written ? path : std::string();
}
