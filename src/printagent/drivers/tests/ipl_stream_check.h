// A test-only reader of Intermec IPL streams, written from the public IPL programming
// reference: packets STX ... ETX (each followed by CR LF or nothing), a packet's commands
// separated by ";" unless the separator follows the 0x1A escape byte, field data in the
// d3 command of barcode (B), text (H) and graphic (U) fields, and user-defined graphics
// in six bits a byte: G<n>,<name>;x<dots>;y<rows> and then, per column, u<column>,<data>
// where each byte carries six rows from the top in bits 0 to 5 and has bit 6 set. The
// graphic decoder rebuilds the bitmap from the columns. It shares nothing with the writers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace iplcheck {

struct Field {
  char kind = 0;  // 'B' barcode, 'H' text, 'U' graphic
  int number = 0;
  std::vector<std::string> commands;  // the commands after the field's own, as written
  std::string data;                   // the d3 data, 0x1A escapes of ";" removed
};

struct Graphic {
  int number = 0;
  std::string name;
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> rows;  // height rows of (width + 7) / 8 bytes
};

struct Stream {
  std::vector<std::string> packets;  // each packet between STX and ETX
  std::vector<Field> fields;
  std::vector<Graphic> graphics;
  std::string error;  // empty when the stream is well formed
};

Stream Read(std::string_view stream);

// Code 128 data: the function characters (0x1A 0x1A and "1" to "4") as the agent's
// backslash escapes.
std::string Code128Value(std::string_view data);

}  // namespace iplcheck
