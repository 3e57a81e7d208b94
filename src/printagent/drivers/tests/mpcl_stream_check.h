// A test-only reader of Monarch MPCL streams, written from the public MPCL packet
// reference: packets "{" ... "}" whose records end with "|" (blanks and CR LF around them
// ignored), each record its letter and comma-separated parameters, strings between
// double quotes. Bar code field records (B in a format packet, the one opened by an F
// record; elsewhere B is the batch) are paired with the fixed data of their
// option record (R,1,"data") and checked against the declared length: no more than it for
// a variable field (V), exactly it for a fixed one (F). It shares nothing with the writers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mpclcheck {

struct Record {
  std::vector<std::string> params;  // the letter first; strings without their quotes
};

struct Barcode {
  int field = 0;
  int length = 0;
  char kind = 0;  // 'V' or 'F'
  std::vector<std::string> params;
  std::string data;  // the R,1 data
};

struct Stream {
  int packets = 0;
  std::vector<Record> records;
  std::vector<Barcode> barcodes;
  std::string error;  // empty when the stream is well formed
};

Stream Read(std::string_view stream);

}  // namespace mpclcheck
