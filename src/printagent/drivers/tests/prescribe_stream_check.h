// A test-only reader of Kyocera PRESCRIBE streams, written from the public PRESCRIBE
// command reference: "!R!" opens command mode and "EXIT;" (or "EXIT,E;") closes it;
// inside, each command is its name (letters) and its parameters up to ";", strings
// between single or double quotes (a string ends at its own quote). Text outside command
// mode is the page language's and is returned as it stands. BARC commands are read into
// their type, text flag, data and sizes, PDIR into the direction they set. Raster data
// after RVRD is rows of "count;data;" up to ENDR: count bytes in 16-bit values, each
// written as up to two 6-bit characters (0x40 + bits) and a closing 4-bit one (0x30 +
// bits), high bits first and leading zero characters left out; they are decoded into rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prescribecheck {

struct Command {
  std::string name;
  std::vector<std::string> params;  // strings without their quotes
  int direction = 0;                // the PDIR direction in force
};

struct Raster {
  std::vector<std::vector<uint8_t>> rows;
};

struct Stream {
  std::vector<Command> commands;
  std::vector<Raster> rasters;
  std::vector<Command> barcodes;  // the BARC commands
  std::string text;               // the bytes outside command mode
  std::string error;              // empty when the stream is well formed
};

Stream Read(std::string_view stream);

}  // namespace prescribecheck
