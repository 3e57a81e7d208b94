// A test-only reader of TEC TPCL streams, written from the public TPCL programming
// reference: every command framed "{" ... "|}" or ESC ... LF NUL (one framing a stream),
// the bar code format commands XBnn;...=data with the numbers 00 to 31, and the graphic
// command SG;x,y,width,height,mode, with its raster rows (8 dots a byte) counted out of
// the width and height, so binary rows never end a command early. It shares nothing
// with the writers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace teccheck {

struct Barcode {
  int number = -1;                  // the bar code number, 00 to 31
  std::vector<std::string> params;  // the parameters after "XBnn;", the first the x origin
  std::string data;                 // after "=", as written
};

struct Graphic {
  long x = 0, y = 0;  // 0.1 mm
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> rows;
};

struct Stream {
  bool escFrames = false;
  std::vector<std::string> commands;  // each command between its frame bytes (SG: its head)
  std::vector<Barcode> barcodes;
  std::vector<Graphic> graphics;
  std::string error;  // empty when the stream is well formed
};

Stream Read(std::string_view stream);

// The data of a two-dimensional code: ">" and a byte of 64 to 95 is that byte less 64
// (a control byte), ">0" a ">".
std::string ControlValue(std::string_view data, std::string& error);

// Code 128 data: the first ">" pair the start (">7" A, ">6" B, ">5" C), later pairs the
// function and code-set characters, turned back into the agent's backslash escapes.
std::string Code128Value(std::string_view data, std::string& error);

}  // namespace teccheck
