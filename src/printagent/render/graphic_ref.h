// Graphic references and small utilities of the image path.
//
// A graphic reference is the short text that the graph data command, the in-line graphic
// command and graphic fields give:
//   file[,keyword,value]...      commas after the first character count as blanks
//   keywords: resolution N|default   gamma R (times 1000)   type WORD
// The file name's @-references are expanded; double quotes group a name with blanks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct GraphicSpec {
  std::string fileName;
  std::optional<std::string> type;  // picks a reader when the file name does not tell
  int resolution = -1;              // dots per inch; -1 not given, 0 "default"
  int gamma = 1000;                 // gamma times 1000
};

// 1 on success; 0 after message -230 (no file name) or -234 (unknown keyword, the parse
// stops there); or the error of the @-reference expansion. Missing values report -231,
// -233 or -376 and the parse goes on; a negative gamma reports -232 and is kept.
int ParseGraphicSpec(std::string_view text, GraphicSpec& spec);

// The table of image files already written for Metacode output (the job state's image
// list): each entry is a graphic's file name and three words of the image writer.
// Makes room for one more entry (10 at a time); 1, or 0 with message -4.
int EnsureImageTableRoom();
// Appends an entry for a copy of the name; 1, or 0 with message -4.
int AddImageName(std::string_view name);
// The index of the first entry of that name (without case), or -1.
int FindImageName(std::string_view name);

// Image kinds of the image readers: 1 monochrome, 2 RGB, 3 palette, 7 grey.
// True when an image of that kind goes to the colour image writer; [Options]
// ForceMonochrome "YES..." sends every image to the monochrome writer.
bool UseColourImageWriter(int imageKind);

// Stores a 16-bit value at buffer[offset], low byte first.
void StoreWordLE(uint16_t value, uint8_t* buffer, std::size_t offset);
