/*
 * Reads logs by line number without holding them in memory. An index pass records where every
 * hundredth line starts; a seek goes to the nearest recorded offset and skips on from there, and
 * the pager uses such seeks to move its block up or down the file. The index pass and the reader
 * must cut long lines at the same places, or line numbers and offsets drift apart.
 */
#include "qvserver/qvcntrl/log_index.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr long kIndexStep = 100;

// One piece of a line, its line feed (when it has one within the piece) consumed.
bool ReadPiece(std::FILE* f, std::string& piece) {
  piece.clear();
  int c = 0;
  // The length is tested before a byte is taken, so a full piece leaves the next byte for the next
  // call. A line of 2000 bytes gives pieces of 1023 and 977.
  while (piece.size() < kLogPieceLength && (c = getc_unlocked(f)) != EOF) {
    if (c == '\n') return true;
    piece.push_back(static_cast<char>(c));
  }
  return !piece.empty() || c != EOF;
}

}  // namespace

bool IndexLogLines(LogIndex& index) {
  index.lines = 0;
  index.offsets.clear();
  LogFile f(std::fopen(index.file.c_str(), "rb"));
  if (!f) return false;
  // The same pieces ReadPiece makes, found by memchr over large blocks: one pass over a
  // log of millions of lines must not take a call per byte.
  std::vector<char> buffer(1 << 16);
  // base is the file offset of the block's first byte. It, pieceLength and inPiece outlive a
  // block, so a piece that crosses a block border is counted once.
  std::int64_t base = 0;
  std::size_t pieceLength = 0;
  bool inPiece = false;
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f.get());
    if (n == 0) break;
    std::size_t i = 0;
    while (i < n) {
      if (!inPiece) {
        // At a piece's start, lines is that piece's own number, so offsets are stored for 0, 100,
        // 200 and so on.
        if (index.lines % kIndexStep == 0) index.offsets.push_back(base + static_cast<std::int64_t>(i));
        inPiece = true;
        pieceLength = 0;
      }
      // Looks no further than the piece may reach: after exactly 1023 bytes, the line feed itself
      // forms an empty piece, as it does in ReadPiece.
      const std::size_t look = std::min(kLogPieceLength - pieceLength, n - i);
      if (const void* lf = std::memchr(buffer.data() + i, '\n', look)) {
        i = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer.data()) + 1;
        ++index.lines;
        inPiece = false;
      } else {
        i += look;
        pieceLength += look;
        if (pieceLength == kLogPieceLength) {
          ++index.lines;
          inPiece = false;
        }
      }
    }
    base += static_cast<std::int64_t>(n);
  }
  // Counts a last line that has no line feed.
  if (inPiece) ++index.lines;
  return !std::ferror(f.get());
}

LogFile SeekLogLine(const LogIndex& index, long line) {
  if (line < 0) return nullptr;
  const std::size_t k = static_cast<std::size_t>(line / kIndexStep);
  if (k >= index.offsets.size()) return nullptr;
  LogFile f(std::fopen(index.file.c_str(), "rb"));
  if (!f || std::fseek(f.get(), static_cast<long>(index.offsets[k]), SEEK_SET) != 0) return nullptr;
  std::string skipped;
  for (long i = 0; i < line % kIndexStep; ++i)
    if (!ReadPiece(f.get(), skipped)) return nullptr;
  return f;
}

// "d t /b/p: up" becomes "d t up". The third word must end in a colon and contain a slash; a
// doubled blank after the date leaves the line as it is.
std::string WithoutProgramPath(std::string line) {
  const std::size_t first = line.find(' ');
  const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
  if (second == std::string::npos || second == first + 1) return line;
  const std::size_t end = line.find(' ', second + 1);
  if (end == std::string::npos || end < second + 3 || line[end - 1] != ':') return line;
  const std::string_view program(line.data() + second + 1, end - 1 - (second + 1));
  if (program.find('/') == std::string_view::npos) return line;
  line.erase(second + 1, end - second);
  return line;
}

bool ReadLogLine(std::FILE* f, std::string& line) {
  if (!ReadPiece(f, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Done before the path is looked for, so a former NUL separates words there like a blank.
  std::replace(line.begin(), line.end(), '\0', ' ');
  line = WithoutProgramPath(std::move(line));
  return true;
}

void ClampLogWrap(int& wrap, int& indent) {
  wrap = std::clamp(wrap, 0, static_cast<int>(kLogPieceLength));
  // Keeps indent below wrap so that WrapLogLine advances by at least one character. Wrap 0 is
  // handled apart because its upper limit would be -1.
  indent = wrap == 0 ? 0 : std::clamp(indent, 0, wrap - 1);
}

// With wrap 10 and indent 4, a line of 25 characters gives rows holding 10, 6, 6 and 3 of them.
std::vector<std::string> WrapLogLine(const std::string& line, int wrap, int indent) {
  ClampLogWrap(wrap, indent);
  const auto width = static_cast<std::size_t>(wrap);
  if (wrap < 1 || line.size() <= width) return {line};
  std::vector<std::string> rows{line.substr(0, width)};
  const std::size_t step = width - static_cast<std::size_t>(indent);
  for (std::size_t at = width; at < line.size(); at += step)
    rows.push_back(std::string(static_cast<std::size_t>(indent), ' ') + line.substr(at, step));
  return rows;
}

bool LogPager::Read(long start, long count, std::vector<std::string>& out) const {
  out.clear();
  LogFile f = SeekLogLine(index_, start);
  if (!f) return false;
  std::string line;
  while (static_cast<long>(out.size()) < count && ReadLogLine(f.get(), line)) out.push_back(line);
  return true;
}

bool LogPager::ShowPage(long firstLine) {
  firstLine = std::clamp(firstLine, 0L, std::max(0L, index_.lines - 1));
  std::vector<std::string> lines;
  // Reads into a local list first: on failure the block and its line numbers stay as they were.
  if (!Read(firstLine, kLogPageLines, lines)) return false;
  block_.assign(lines.begin(), lines.end());
  first_ = firstLine;
  last_ = firstLine + static_cast<long>(lines.size()) - 1;
  return true;
}

bool LogPager::Page(long& visible) {
  const long held = static_cast<long>(block_.size());
  std::vector<std::string> lines;
  if (visible < kLogPageLines) {
    const long start = std::max(0L, first_ - kLogGrowLines);
    const long count = first_ - start;
    if (count == 0) return true;
    if (!Read(start, count, lines)) return false;
    block_.insert(block_.begin(), lines.begin(), lines.end());
    visible += static_cast<long>(lines.size());
    first_ = start;
    // The block would otherwise grow without bound as the user pages upwards.
    if (static_cast<long>(block_.size()) - visible > kLogKeepBelow) {
      // Trims to 30 lines below visible, though only once more than 70 are there: with visible 50,
      // a block of 130 shrinks to 80.
      while (static_cast<long>(block_.size()) > visible + kLogPageLines) {
        block_.pop_back();
        --last_;
      }
    }
  } else if (visible + kLogPageLines > held) {
    if (last_ + 1 >= index_.lines) return true;
    if (!Read(last_ + 1, kLogGrowLines, lines)) return false;
    for (std::string& l : lines) {
      block_.push_back(std::move(l));
      ++last_;
    }
  }
  return true;
}
