// Pictures the kit draws: BMP files decoded into 8-bit RGB rows, top row first.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kit {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes
};

// Nothing when the file cannot be read or is not a BMP this reader takes.
std::optional<Picture> PictureReadBmp(std::string_view path);
std::optional<Picture> PictureDecodeBmp(std::string_view bytes);

}  // namespace kit
