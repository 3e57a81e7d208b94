// Test support: a reader of the Metacode streams the print agent writes for Xerox
// printers driven by DJDE records, written from the record tables, sharing no code with
// the drivers. It splits a stream into "![META]" records and "![DJDE]" records and reads
// the printer image files that follow a DJDE FILE record back to their rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MetaRecord {
  int first = 0, second = 0;  // the two coordinates, low byte first
  int kind = 0;               // the kind byte
  int colour = -1;            // 0x0C or 0x0D on colour devices, -1 without
  std::string payload;
};

struct MetaImageFile {
  std::string labelName;       // the name in capitals (label offset 18)
  uint16_t radix40[2] = {};    // label words 0 and 1
  std::string type;            // "IMG"
  int blocks = 0;              // label offset 6
  int lastBlockBytes = 0;      // label offset 8
  int paddedRows = 0, widthBits = 0;
  int dataLength = 0;          // L of the preamble and the trailer
  int bytesAfterLabel = 0;
  std::vector<std::string> rows;  // each row's bytes, the record byte stripped
};

struct MetaCheck {
  std::vector<std::string> problems;
  std::vector<MetaRecord> records;
  std::vector<std::string> djde;  // the text of each DJDE record up to its ";"
  std::vector<MetaImageFile> images;
};

// Reads the stream; an image's row length is its width in bits / 8.
MetaCheck CheckMetacodeStream(const std::string& bytes);
