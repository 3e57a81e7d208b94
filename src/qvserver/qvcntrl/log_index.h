// Large logs, paged: one pass indexes a log by line number, any line is then reached by one
// seek and at most 99 skipped lines, and a view holds only a sliding block of lines.
//
// The log as it is read:
//   unit          what it is
//   line          the bytes up to and including a line feed, or up to the end of the file
//   piece         at most 1023 bytes of a line: a longer line is read, counted and shown
//                 as several lines, so that no line can exhaust the console's memory
//   NUL byte      shown as a blank; a CR before the line feed is kept out of the view
// Line numbers count from 0; index entry k is the file offset of line 100 x k.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr long kLogPagedLines = 10000;  // a log of this many lines or more is paged
inline constexpr long kLogPageLines = 30;      // lines of a page
inline constexpr long kLogGrowLines = 40;      // lines added at either end of the block
inline constexpr long kLogKeepBelow = 70;      // lines kept below the first visible one
inline constexpr std::size_t kLogPieceLength = 1023;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using LogFile = std::unique_ptr<std::FILE, FileCloser>;

struct LogIndex {
  std::string file;
  long lines = 0;
  std::vector<std::int64_t> offsets;
};

// Counts the lines and keeps one offset per 100; false when the file cannot be read.
bool IndexLogLines(LogIndex& index);
// The file positioned at the line; nothing when the line is outside the index or the file
// cannot be opened.
LogFile SeekLogLine(const LogIndex& index, long line);
// A log line "<date> <time> <program>: <message>" whose program is named by its path, as
// "<date> <time> <message>": the path would push the message past the window's edge.
// Any other line as it is.
std::string WithoutProgramPath(std::string line);
// The next line (one piece) of the stream as the view shows it (WithoutProgramPath); false
// at the end.
bool ReadLogLine(std::FILE* f, std::string& line);

// The rows of one line: the first wrap characters, then pieces of wrap - indent characters
// after indent blanks. wrap 0 keeps the line whole.
std::vector<std::string> WrapLogLine(const std::string& line, int wrap, int indent);
// The settings as the view can use them: wrap 0 (off) or 1 to 1023, indent 0 to wrap - 1.
void ClampLogWrap(int& wrap, int& indent);

// The block of a paged log held in a view: lines first .. last of the file.
class LogPager {
 public:
  explicit LogPager(LogIndex index) : index_(std::move(index)) {}
  const LogIndex& index() const { return index_; }
  const std::deque<std::string>& block() const { return block_; }
  long first() const { return first_; }
  long last() const { return last_; }
  // A page from the line (not below 0): false when the line cannot be reached.
  bool ShowPage(long firstLine);
  // After the view scrolled so that block paragraph visible is at its top: grows the
  // block at the end it nears, trims it after a prepend, and gives the paragraph that
  // shows the same line afterwards. false when the file cannot be read.
  bool Page(long& visible);

 private:
  bool Read(long start, long count, std::vector<std::string>& out) const;
  LogIndex index_;
  std::deque<std::string> block_;
  long first_ = 0;
  long last_ = -1;
};
