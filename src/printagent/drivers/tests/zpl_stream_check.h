// A test-only reader of ZPL II streams, written from the public ZPL II programming
// reference: labels framed ^XA ... ^XZ, commands "^" or "~" and two characters, field
// data from ^FD to ^FS with ^FH hexadecimal escapes decoded, and ^GFA graphics with the
// ASCII compression decoded back into bitmap rows. It shares nothing with the writers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zplcheck {

struct Field {
  std::string commands;  // the commands of the field before ^FD, as written
  std::string data;      // the ^FD data, escapes decoded
};

struct Graphic {
  long totalBytes = 0;
  int rowBytes = 0;
  std::vector<std::vector<uint8_t>> rows;
};

struct Stream {
  int labels = 0;
  std::vector<Field> fields;
  std::vector<Graphic> graphics;
  std::string error;  // empty when the stream is well formed
};

Stream Read(std::string_view stream);

// One row of ^GFA data (hexadecimal with the ASCII compression) as rowBytes bytes; the
// error text is set when the row is malformed.
std::vector<uint8_t> DecodeGraphicRow(std::string_view text, int rowBytes, std::string& error);

// Code 128 data with its start code (">9" A, ">:" B, ">;" C) and the invocation codes
// turned back into the agent's backslash escapes where they are unambiguous.
std::string Code128Value(std::string_view data);

}  // namespace zplcheck
