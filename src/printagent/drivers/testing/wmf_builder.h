// Test and benchmark support, not part of the print agent: 16-bit Windows metafiles built record by
// record from the public format, for form overlays of the Windows printer languages. It
// shares nothing with the reader it feeds.
//
// Header, 9 words: type 1 (memory), header size 9, version 0x0300, file size in words
// (32 bits), object count, largest record in words (32 bits), 0. Each record: its size
// in words (32 bits), its function (16 bits), then its parameters, 16 bits each, points
// given y before x. The last record is META_EOF (size 3, function 0).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WmfBuilder {
 public:
  // Objects take the lowest free slot, as a player assigns them.
  int CreateBrush(uint32_t colourRef);
  int CreatePen(int width, uint32_t colourRef);
  void Select(int object);
  void Delete(int object);
  void Rectangle(int left, int top, int right, int bottom);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void TextOut(int x, int y, const std::string& text);
  // A record of any function with these parameter words (for records the player skips).
  void Raw(uint16_t function, const std::vector<uint16_t>& params);
  // The metafile, ended by META_EOF.
  std::string Bytes() const;

 private:
  int Allocate();
  std::vector<std::vector<uint16_t>> records_;  // function then parameters
  std::vector<bool> slots_;
};

// A form overlay of the Windows printer: the header lines (key=value, each NUL-ended),
// "End", then the metafile.
std::string WindowsOverlay(const std::vector<std::string>& headerLines, const std::string& wmf);
