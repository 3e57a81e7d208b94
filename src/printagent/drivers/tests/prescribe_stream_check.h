// A test-only reader of Kyocera PRESCRIBE streams, written from the public PRESCRIBE
// command reference: "!R!" opens command mode and "EXIT;" (or "EXIT,E;") closes it;
// inside, each command is its name (letters) and its parameters up to ";", strings
// between single or double quotes (a string ends at its own quote). Text outside command
// mode is the page language's and is returned as it stands. BARC commands are read into
// their type, text flag, data and sizes, PDIR into the direction they set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace prescribecheck {

struct Command {
  std::string name;
  std::vector<std::string> params;  // strings without their quotes
  int direction = 0;                // the PDIR direction in force
};

struct Stream {
  std::vector<Command> commands;
  std::vector<Command> barcodes;  // the BARC commands
  std::string text;               // the bytes outside command mode
  std::string error;              // empty when the stream is well formed
};

Stream Read(std::string_view stream);

}  // namespace prescribecheck
