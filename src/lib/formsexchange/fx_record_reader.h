// The line reader of the routing record and the stored circulation list: text lines of
// "name<separator>value", as the routing record writer makes them.
//
//   name   the first token before any character of the separator set (text 24656)
//   value  the rest of the line after the separator characters that follow the name
//
// Reading stops at the first line that gives no token (an empty line, the end). Lines end
// with LF or CR LF; a line longer than 65536 characters raises 24582. The file comes from
// outside: nothing in it is more than a name and a value.
#pragma once

#include <memory>

#include "lib/core/qvstring.h"
#include "lib/platform/fileid.h"
#include "lib/platform/stream_file.h"

class qvFxRecordReader {
 public:
  // Reads from an open stream; the reader does not close it.
  explicit qvFxRecordReader(qvStreamFile& stream);
  // The next pair; 0 at the end.
  int Next(qvString& name, qvString& value);

 private:
  int ReadLine(qvString& line);

  qvStreamFile& stream_;
  qvString separators_;
};
