// Pages of a line-printer report: form feeds, a fixed page length, carriage control in
// column 1 ("1" only, or full control) and page records (P).
#include "transform/reader.h"

namespace {

enum class Next { kLine, kStop };

// The next line for the page: carried from the previous page, else from the reader
// through the skip counter. stop holds the code that ends the page (-1, 3 or an error).
Next NextLine(TransContext& c, std::string& line, bool& processed, int& stop) {
  if (!c.carry.empty()) {
    line = std::move(c.carry.front().text);
    processed = c.carry.front().processed;
    c.carry.pop_front();
    return Next::kLine;
  }
  processed = false;
  for (;;) {
    stop = TransReadInputLine(c, line);
    if (stop != 0) return Next::kStop;
    if (c.skipLeft <= 0) return Next::kLine;
    --c.skipLeft;
  }
}

bool EmptyRest(const std::string& s) { return s.empty() || s == "\n"; }

// Full carriage control: "+" lays the new line over the previous one's blanks.
void Overprint(std::string& previous, std::string_view over) {
  const bool hadEnd = !previous.empty() && previous.back() == '\n';
  if (hadEnd) previous.pop_back();
  if (!over.empty() && over.back() == '\n') over.remove_suffix(1);
  if (previous.size() < over.size()) previous.resize(over.size(), ' ');
  for (std::size_t i = 0; i < over.size(); ++i)
    if (previous[i] == ' ') previous[i] = over[i];
  if (hadEnd) previous += '\n';
}

// The page record rule; true when the page is complete.
bool PageRecord(TransContext& c, TransPage& page, int& deferred, int& error) {
  const std::string& line = page.lines.back();
  const TransRecognizer* match = nullptr;
  for (const TransRecognizer& r : c.pageRecords)
    if (TransRecognizes(c, r, line)) {
      match = &r;
      break;
    }
  if (match == nullptr) return false;
  const int n = match->lineOffset;
  if (n <= 0 && c.firstPage) {
    c.firstPage = false;
    return false;
  }
  if (n >= 1) {
    for (int i = 1; i < n; ++i) {
      std::string more;
      bool processed = false;
      int stop = 0;
      if (NextLine(c, more, processed, stop) == Next::kStop) {
        if (stop > 0 && stop != 3) error = stop;
        else deferred = stop;
        return true;
      }
      page.lines.push_back(std::move(more));
    }
    page.lastMarked = true;
    return true;
  }
  // The line 1 - n lines before the matching one ends the page; the rest starts the next.
  const int64_t last = static_cast<int64_t>(page.lines.size()) - 2 + n;
  if (last < 0) {
    error = 217;
    return true;
  }
  for (std::size_t i = page.lines.size(); i > static_cast<std::size_t>(last) + 1; --i)
    c.carry.push_front({std::move(page.lines[i - 1]), true});
  page.lines.resize(static_cast<std::size_t>(last) + 1);
  page.lastMarked = true;
  return true;
}

}  // namespace

int TransPageO(TransContext& c, TransPage& page, int& deferred) {
  page = TransPage{};
  const TransOptions& o = c.options;
  for (;;) {
    std::string line;
    bool processed = false;
    int stop = 0;
    if (NextLine(c, line, processed, stop) == Next::kStop) {
      if (stop != -1 && stop != 3) return stop;
      if (page.lines.empty()) return stop;
      deferred = stop;
      return 0;
    }
    if (processed) {  // its page rule has seen it already
      page.lines.push_back(std::move(line));
      continue;
    }
    if (o.formFeedPages) {
      const std::size_t ff = line.find('\f');
      if (ff == std::string::npos) {
        page.lines.push_back(std::move(line));
        continue;
      }
      if (o.pageBreak == 1) {  // Y: the line holding the form feed is dropped
        page.lastMarked = true;
        return 0;
      }
      std::string rest = line.substr(ff + 1);
      line.resize(ff);
      if (!line.empty()) page.lines.push_back(std::move(line));
      if (!EmptyRest(rest)) c.carry.push_front({std::move(rest), false});
      page.lastMarked = true;
      return 0;
    }
    if (o.pageLength > 0) {
      page.lines.push_back(std::move(line));
      if (page.lines.size() >= o.pageLength) {
        page.lastMarked = true;
        return 0;
      }
      continue;
    }
    if (o.carriageControl == 1) {
      if (!line.empty() && line[0] == '1' && !page.lines.empty()) {
        c.carry.push_front({std::move(line), true});
        page.lastMarked = true;
        return 0;
      }
      page.lines.push_back(std::move(line));
      continue;
    }
    if (o.carriageControl == 2) {
      if (line.empty()) continue;
      const char control = line[0];
      std::string text = line.substr(1);
      switch (control) {
        case '\n':
          page.lines.push_back(std::move(line));
          break;
        case ' ':
          page.lines.push_back(std::move(text));
          break;
        case '0':
          page.lines.emplace_back("\n");
          page.lines.push_back(std::move(text));
          break;
        case '-':
          page.lines.emplace_back("\n");
          page.lines.emplace_back("\n");
          page.lines.push_back(std::move(text));
          break;
        case '+':
          if (page.lines.empty()) page.lines.push_back(std::move(text));
          else Overprint(page.lines.back(), text);
          break;
        case '1':
          if (!page.lines.empty()) {
            c.carry.push_front({std::move(text), true});
            page.lastMarked = true;
            return 0;
          }
          page.lines.push_back(std::move(text));
          break;
        default:
          break;  // any other control byte drops the line
      }
      continue;
    }
    if (o.pageRecordsNeeded) {
      page.lines.push_back(std::move(line));
      int error = 0;
      if (PageRecord(c, page, deferred, error)) return error;
      continue;
    }
    page.lines.push_back(std::move(line));
  }
}
