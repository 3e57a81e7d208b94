// Benchmark support: a colour test picture as a binary PPM of w x h pixels: bands,
// gradients and text-like strokes, as a full page of a form's pictures.
#pragma once

#include <filesystem>
#include <fstream>
#include <vector>

// Writes the pattern to path; false when it cannot be written.
inline bool WritePatternPpm(const std::filesystem::path& path, int w, int h) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << w << " " << h << "\n255\n";
  std::vector<char> row(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool stroke = (x / 7 + y / 11) % 9 == 0;
      row[3 * static_cast<std::size_t>(x)] = static_cast<char>(stroke ? 0 : x * 255 / w);
      row[3 * static_cast<std::size_t>(x) + 1] = static_cast<char>(stroke ? 0 : y * 255 / h);
      row[3 * static_cast<std::size_t>(x) + 2] = static_cast<char>(stroke ? 0 : (y / 64 % 2) * 200);
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  return static_cast<bool>(out);
}
