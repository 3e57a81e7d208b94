// Test support: a checker of PCL XL streams written from the published PCL XL feature
// reference, sharing nothing with the encoder. It reads the binary little-endian
// protocol token by token and reports what a printer would refuse: unknown tags or
// operators, values whose element counts run past the stream, attribute ids without a
// value, values left over before an operator, embedded data outside a data operator,
// and unbalanced sessions, pages and graphics states. Streams are followed as the printer
// keeps them: ReadStream outside BeginStream/EndStream, and ExecStream of a name not
// defined earlier (or among the resident ones), are problems.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct XLOperatorRecord {
  uint8_t op = 0;
  std::vector<uint8_t> attributes;            // attribute ids in order
  std::vector<std::vector<int64_t>> values;   // each attribute's value elements
  std::string data;                           // the embedded data that follows the operator
  // The elements of attribute id, or none.
  const std::vector<int64_t>* value(uint8_t id) const;
};

struct XLCheck {
  std::vector<std::string> problems;
  std::vector<XLOperatorRecord> operators;
  std::set<std::string> streams;  // the streams defined at the end
  int count(uint8_t op) const;
};

// An image as the printer receives it: its placement and the rows of its blocks,
// expanded to a byte a pixel (a palette index, a grey level or the 1-bit sample).
struct XLImage {
  int64_t originX = 0, originY = 0, angle = 0;
  int64_t colourSpace = 0, colourDepth = 0, colourMapping = 0;
  std::vector<int64_t> palette;
  int64_t sourceWidth = 0, sourceHeight = 0, destWidth = 0, destHeight = 0;
  std::vector<int64_t> blockHeights;
  std::vector<std::vector<uint8_t>> rows;
};
// The images of a checked stream, from BeginImage, its ReadImage blocks (uncompressed,
// rows padded to 4 bytes) and the page origin and angle set before it. Problems (a
// block whose data does not match its height) are added to the check.
std::vector<XLImage> DecodeXLImages(XLCheck& check);

// Checks the binary part of bytes (from the first stream header ") HP-PCL XL" line, or
// the whole when inSession is set and there is none) up to a UEL or the end.
XLCheck CheckPCLXLStream(const std::string& bytes, bool requireHeader = true,
                         const std::set<std::string>& resident = {});
