// The view manager's log (with "-debug"): "<state dir>/QvPreView.Log", emptied at start,
// each line "YYYYMMDD HH:MM:SS View Manager: <text>" and flushed. Past 100,000 bytes it is
// copied over "QvPreView.Bak" and begun again. Any thread may write to it.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace preview {

class ViewerLog {
 public:
  ViewerLog() = default;
  ~ViewerLog();
  ViewerLog(const ViewerLog&) = delete;
  ViewerLog& operator=(const ViewerLog&) = delete;
  // Opens (empties) the log; false when it cannot be opened.
  bool Open(const std::string& path);
  bool open() const { return file_ != nullptr; }
  // text usually ends in "\n"; nothing when the log is not open.
  void Write(const std::string& text);
  const std::string& path() const { return path_; }

 private:
  void WriteLocked(const std::string& text);
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string path_;
  std::size_t bytes_ = 0;
};

inline constexpr std::size_t kViewerLogLimit = 100000;

}  // namespace preview
