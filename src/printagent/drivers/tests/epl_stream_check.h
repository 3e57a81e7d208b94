// A test-only reader of Eltron EPL2 streams, written from the public EPL2 programming
// reference: one command a line, ended by LF (a CR before it allowed), its name the
// leading letters and its parameters comma-separated, strings between double quotes with
// \" inside them. "?" starts the variable data of a stored form: the lines after it are
// data up to the print command P. Stored graphics are recalled by GG x,y,"name". It
// shares nothing with the writers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eplcheck {

struct Command {
  std::string name;
  std::vector<std::string> params;  // strings without their quotes
};

struct Stream {
  std::vector<Command> commands;
  std::vector<std::string> data;  // the variable data lines
  std::string error;              // empty when the stream is well formed
};

Stream Read(std::string_view stream);

}  // namespace eplcheck
