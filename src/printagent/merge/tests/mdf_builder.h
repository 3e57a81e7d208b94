// Test support: lays out compiled form files from a description, independently of the
// loader (it writes offsets as the hexadecimal form numbers and all else as text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MdfFieldSpec {
  std::string name;
  std::string numbers;  // "x y chars lines font kind leading align rotation"
};

struct MdfPageSpec {
  std::string content;  // fixed page data
  std::vector<MdfFieldSpec> fields;
};

struct MdfFontSpec {
  std::string numbers = "0 30 20 0 2 0";  // skipped, height, width, w, symbol set, flags
  std::string download;
  std::string descriptor;
};

struct MdfSpec {
  std::string magic = "iMf";
  uint8_t scramble = 0;
  int deviceType = 1;
  int xdpi = 0;
  int ydpi = 0;
  std::vector<MdfPageSpec> pages;
  std::vector<MdfFontSpec> fonts;
  bool library = false;
  std::string icfName;
};

// An 8-character form number of v in its hexadecimal form (top bit set).
std::string MdfHexNumber(uint32_t v);
std::string BuildMdf(const MdfSpec& spec);
