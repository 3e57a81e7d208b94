// The log indexer and pager on any bytes: every line the pager shows must be the line of
// that number as a plain read from the start gives it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "port/testing/fuzz_scratch_dir.h"
#include "qvserver/qvcntrl/log_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path = qvtest::FuzzScratchDir("fuzz-log") + "/log-XXXXXX";
  char* name = path.data();
  const int fd = ::mkstemp(name);
  if (fd < 0) return 0;
  if (size && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    ::unlink(name);
    return 0;
  }
  ::close(fd);

  LogIndex index{name, 0, {}};
  if (IndexLogLines(index)) {
    std::vector<std::string> all;
    {
      LogFile f(std::fopen(name, "rb"));
      std::string line;
      while (f && ReadLogLine(f.get(), line)) all.push_back(line);
    }
    if (static_cast<long>(all.size()) != index.lines) std::abort();
    LogPager pager(index);
    const long start = size ? static_cast<long>(data[0]) * index.lines / 256 : 0;
    if (pager.ShowPage(start)) {
      for (int step = 0; step < 8; ++step) {
        long visible = (size > static_cast<std::size_t>(step + 1) && (data[step + 1] & 1)) ? 0 : static_cast<long>(pager.block().size());
        if (!pager.Page(visible)) break;
        for (std::size_t i = 0; i < pager.block().size(); ++i)
          if (pager.block()[i] != all.at(static_cast<std::size_t>(pager.first()) + i)) std::abort();
        if (pager.last() - pager.first() + 1 != static_cast<long>(pager.block().size())) std::abort();
      }
    }
    for (const std::string& line : all)
      for (int wrap : {0, 1, 7, 80})
        for (const std::string& row : WrapLogLine(line, wrap, 16))
          if (wrap > 0 && row.size() > static_cast<std::size_t>(wrap)) std::abort();
  }
  ::unlink(name);
  return 0;
}
