// Lines of a text file as the agent reads its report and its definition: LF and CR LF both
// end a line (a CR LF arrives as LF), a Ctrl-Z ends the text, and a line longer than the
// caller's limit is refused before more of it is read, so no line costs more memory than
// the record size allows. The file is read in blocks: a report is many short lines.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

struct TransTextReader {
  TransTextReader() = default;
  explicit TransTextReader(std::FILE* f) : file(f) {}

  std::FILE* file = nullptr;
  bool ended = false;

  // 0 with the line (its LF kept when it has one), 3 at the end of the text, 108 on a
  // read error, 169 when the line, LF included, is longer than max bytes.
  int ReadLine(std::string& line, std::size_t max);

 private:
  bool Fill();  // false at the end of the file or on an error (error_ then set)

  std::string buffer_;
  std::size_t pos_ = 0;
  bool error_ = false;
};
