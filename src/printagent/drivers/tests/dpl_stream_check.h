// A test-only reader of Datamax DPL streams, written from the public DPL programmer's
// manual: system commands STX <letter> ... CR [LF]; label formats opened by STX L and
// closed by the line "E", their lines ended by CR [LF]; format records of rotation (1 to
// 4), field type (a font digit, a bar code letter, "Y" for a stored image), two width
// characters, three height characters, the row and column in four digits each, and the
// data to the line end. Code 128 data after the record is read with its subset letter
// and the "&" special characters. It shares nothing with the writers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dplcheck {

struct Record {
  char rotation = 0;  // '1' to '4'
  char type = 0;      // font digit, bar code letter or 'Y'
  char wide = 0, narrow = 0;
  std::string height;  // as written
  int row = 0, column = 0;
  std::string data;
};

struct Stream {
  int labels = 0;
  std::vector<std::string> systemCommands;  // letter and parameters, without STX and the line end
  std::vector<std::string> labelCommands;   // lines of a format other than records
  std::vector<Record> records;
  std::string error;  // empty when the stream is well formed
};

Stream Read(std::string_view stream);

// Code 128 data: the subset letter in front (A, B, C; B when there is none) and the
// two-character specials "&A" to "&G" as the agent's backslash escapes.
std::string Code128Value(std::string_view data, std::string& error);

}  // namespace dplcheck
