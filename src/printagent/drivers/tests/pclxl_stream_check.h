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
  std::vector<uint8_t> attributes;  // attribute ids in order
};

struct XLCheck {
  std::vector<std::string> problems;
  std::vector<XLOperatorRecord> operators;
  std::set<std::string> streams;  // the streams defined at the end
  int count(uint8_t op) const;
};

// Checks the binary part of bytes (from the first stream header ") HP-PCL XL" line, or
// the whole when inSession is set and there is none) up to a UEL or the end.
XLCheck CheckPCLXLStream(const std::string& bytes, bool requireHeader = true,
                         const std::set<std::string>& resident = {});
