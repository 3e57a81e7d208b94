// Paged logs: the index against seq-made files, pages against sed -n, paging that never
// shows a line twice, wrapping, and logs with odd bytes.
#include "qvserver/qvcntrl/log_index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "runtime/tests/temp_dir_test.h"

namespace {

class LogIndexTest : public TempDirTest {
 protected:
  static std::string Run(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
      char buf[4096];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  }
  LogIndex Indexed(const std::string& path) {
    LogIndex index{path, 0, {}};
    EXPECT_TRUE(IndexLogLines(index)) << path;
    return index;
  }
  // sed -n's lines A..B (1-based) of the file, one a line.
  static std::string Sed(const std::string& path, long from, long to) {
    return Run("sed -n " + std::to_string(from) + "," + std::to_string(to) + "p '" + path + "'");
  }
  static std::string Joined(const std::deque<std::string>& block) {
    std::string out;
    for (const auto& l : block) out += l + "\n";
    return out;
  }
};

TEST_F(LogIndexTest, CountsAndPagesLikeSeqAndSed) {
  struct {
    long lines;
    bool paged;
  } const cases[] = {{9999, false}, {10000, true}, {12400, true}};
  for (const auto& c : cases) {
    const std::string path = Path("seq" + std::to_string(c.lines) + ".log");
    Run("seq " + std::to_string(c.lines) + " > '" + path + "'");
    const LogIndex index = Indexed(path);
    EXPECT_EQ(index.lines, std::stol(Run("wc -l < '" + path + "'"))) << c.lines;
    EXPECT_EQ(index.lines >= kLogPagedLines, c.paged) << c.lines;
    EXPECT_EQ(index.offsets.size(), static_cast<std::size_t>((c.lines + 99) / 100));
    // The last page of a paged log: its last 30 lines.
    LogPager pager(index);
    ASSERT_TRUE(pager.ShowPage(index.lines - kLogPageLines));
    EXPECT_EQ(Joined(pager.block()), Sed(path, index.lines - 29, index.lines)) << c.lines;
  }
  // The thumb at line 12,345 shows lines 12,345 to 12,374 (sed counts from 1).
  const std::string path = Path("seq12400.log");
  LogPager pager(Indexed(path));
  ASSERT_TRUE(pager.ShowPage(12345));
  EXPECT_EQ(Joined(pager.block()), Sed(path, 12346, 12375));
  EXPECT_EQ(pager.first(), 12345);
  EXPECT_EQ(pager.last(), 12374);
  // Beyond the index: no stream.
  EXPECT_EQ(SeekLogLine(pager.index(), 12400), nullptr);
  EXPECT_EQ(SeekLogLine(pager.index(), -1), nullptr);
}

TEST_F(LogIndexTest, PagingUpAndDownShowsEachLineOnce) {
  const std::string path = Path("seq.log");
  Run("seq 20000 > '" + path + "'");
  LogPager pager(Indexed(path));
  ASSERT_TRUE(pager.ShowPage(10000));
  // Down: the view's top runs to the end of the block again and again; then up likewise.
  for (int step = 0; step < 6; ++step) {
    long visible = static_cast<long>(pager.block().size()) - 10;
    const std::string top = pager.block()[static_cast<std::size_t>(visible)];
    ASSERT_TRUE(pager.Page(visible));
    EXPECT_EQ(pager.block()[static_cast<std::size_t>(visible)], top) << "down " << step;
  }
  for (int step = 0; step < 12; ++step) {
    long visible = 0;
    const std::string top = pager.block().front();
    ASSERT_TRUE(pager.Page(visible));
    EXPECT_EQ(pager.block()[static_cast<std::size_t>(visible)], top) << "up " << step;  // same text in sight
    EXPECT_LE(static_cast<long>(pager.block().size()) - visible, kLogKeepBelow) << "up " << step;
  }
  // The block is the file's lines first..last, each once.
  EXPECT_EQ(Joined(pager.block()), Sed(path, pager.first() + 1, pager.last() + 1));
  const std::set<std::string> distinct(pager.block().begin(), pager.block().end());
  EXPECT_EQ(distinct.size(), pager.block().size());
  // At the top of the file nothing more comes.
  ASSERT_TRUE(pager.ShowPage(0));
  long visible = 0;
  ASSERT_TRUE(pager.Page(visible));
  EXPECT_EQ(visible, 0);
  EXPECT_EQ(pager.first(), 0);
}

TEST_F(LogIndexTest, WrapsAndIndents) {
  const std::string line = std::string(80, 'a') + std::string(64, 'b') + std::string(56, 'c');
  EXPECT_EQ(WrapLogLine(line, 80, 16), (std::vector<std::string>{std::string(80, 'a'), std::string(16, ' ') + std::string(64, 'b'),
                                                                   std::string(16, ' ') + std::string(56, 'c')}));
  EXPECT_EQ(WrapLogLine(line, 0, 16), std::vector<std::string>{line});
  EXPECT_EQ(WrapLogLine("short", 80, 16), std::vector<std::string>{"short"});
  struct {
    int wrap, indent, wantWrap, wantIndent;
  } const cases[] = {{-5, 16, 0, 0}, {80, 16, 80, 16}, {5000, 16, 1023, 16}, {10, 10, 10, 9}, {10, -3, 10, 0}, {1, 16, 1, 0}};
  for (const auto& c : cases) {
    int wrap = c.wrap, indent = c.indent;
    ClampLogWrap(wrap, indent);
    EXPECT_EQ(wrap, c.wantWrap) << c.wrap << "/" << c.indent;
    EXPECT_EQ(indent, c.wantIndent) << c.wrap << "/" << c.indent;
  }
}

TEST_F(LogIndexTest, OddLogs) {
  struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } const cases[] = {
      {"no line end", "one line", {"one line"}},
      {"NUL bytes", std::string("a\0b\nc\r\n", 7), {"a b", "c"}},
      {"empty", "", {}},
      {"a 2500-character line", std::string(2500, 'x') + "\n",
       {std::string(1023, 'x'), std::string(1023, 'x'), std::string(454, 'x')}},
  };
  for (const auto& c : cases) {
    const std::string path = Write("odd.log", c.bytes);
    LogPager pager(Indexed(path));
    EXPECT_EQ(pager.index().lines, static_cast<long>(c.lines.size())) << c.what;
    if (c.lines.empty()) continue;
    ASSERT_TRUE(pager.ShowPage(0)) << c.what;
    EXPECT_EQ(std::vector<std::string>(pager.block().begin(), pager.block().end()), c.lines) << c.what;
  }
  LogIndex missing{Path("nothing.log"), 0, {}};
  EXPECT_FALSE(IndexLogLines(missing));
}

}  // namespace

namespace {

// A log line's program path goes, so the message begins after the stamp; every other line
// stays as it is, and so does a message that names a path of its own.
TEST(LogLineShown, TheProgramsPathGoes) {
  struct Case {
    const char* line;
    const char* shown;
  } cases[] = {
      {"261226 01:38:50 /usr/bin/qvserver: [300]Job server starting", "261226 01:38:50 [300]Job server starting"},
      {"261226 01:38:50 /usr/bin/qvserver: [386]Unable to open /etc/x.jmd: No such file",
       "261226 01:38:50 [386]Unable to open /etc/x.jmd: No such file"},
      {"261226 01:38:50 qvserver: [300]Job server starting", "261226 01:38:50 qvserver: [300]Job server starting"},
      {"261226 01:38:50 [300]Job server starting", "261226 01:38:50 [300]Job server starting"},
      {"ment database file /etc/x.jmd: No such file", "ment database file /etc/x.jmd: No such file"},
      {"", ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(WithoutProgramPath(cases[i].line), cases[i].shown) << "case " << i;
}

}  // namespace
