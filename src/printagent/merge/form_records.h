// Records of the loaded compiled form that the job state holds. The form loader fills
// them; their remaining fields are added with it.
#pragma once

#include <cstdint>
#include <string>

// A font description of the form: the ten words of a regular or scalable font, and the
// search key of the font matcher (where -1 and -2 act as wildcards).
struct FontInfo {
  std::string name;
  int32_t id = 0;
  int32_t B = 0;  // weight
  int32_t I = 0;  // italic style
  int32_t S = 0;  // size in tenths of a point
  int32_t P = 0;  // pitch
  int32_t F = 0;
  int32_t seventh = 0;
  int32_t symbolSet = 0;
  int32_t flags = 0;
};

// One page of the form.
struct FormPage {
  std::string name;
};

// One regular or scalable font definition of the form.
struct FontDef {
  bool downloaded = false;
};
