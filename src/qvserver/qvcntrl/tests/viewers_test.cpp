// The log windows and the rejected-file viewer on logs made by seq, checked against
// sed -n; line numbers count from 0 as the log index does, so line k of a seq log holds
// k + 1.
#include "qvserver/qvcntrl/viewers.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "qvserver/qvcntrl/log_index.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/monitor.h"
#include "qvserver/qvcntrl/resources_views.h"
#include "qvserver/qvcntrl/tests/command_output.h"
#include "qvserver/qvcntrl/tests/console_fixture.h"
#include "qvserver/qvcntrl/view_messages.h"

namespace {

using kit::Window;


// Starts consoles on generated logs and reads back what their text windows hold. Tests that need
// several consoles in one body destroy the main window and install a new kit after each case.
class ViewersTest : public ConsoleTest {
 protected:
  // A log of seq's lines 1..n.
  std::string SeqLog(const std::string& name, long n) {
    const std::string path = Path(name);
    // The shell command has ended when system returns, so the log is complete before a window
    // opens it. An existing log of that name is replaced.
    EXPECT_EQ(std::system(("seq 1 " + std::to_string(n) + " > '" + path + "'").c_str()), 0);
    return path;
  }
  // main.ini with the server's log and these sections.
  Window StartWith(const std::string& log, const std::string& sections, const std::string& options = "") {
    WriteIni(options);
    // The given sections are put between [Vorlane] and [Paths], so they must begin with a header
    // of their own; otherwise their keys would fall under [Vorlane].
    Write("main.ini", "[Vorlane]\nWindowTitle=Main Server\nLogFile=" + log + "\n" + sections + "[Paths]\nErrorPath=" +
                          Path("error") + "\n[QVEMIO]\nIniFileName=" + Path("qvemio.ini") + "\n");
    // Tests rewrite main.ini under the same path from case to case, so the cached copy is dropped
    // or the old settings could be read again.
    ProfileUnload(Path("main.ini").c_str());
    return Start();
  }
  // Finds the window a command opened by comparing the task's children before and after it. The
  // result is the first new child, or kNoWindow if the command opened none.
  Window OpenedBy(Window task, int command) {
    const auto before = kit::WinChildren(task);
    h->Command(task, command);
    for (Window w : kit::WinChildren(task))
      if (std::find(before.begin(), before.end(), w) == before.end()) return w;
    return kit::kNoWindow;
  }
  // The rows from the view's top row on.
  static std::vector<std::string> Shown(Window w, int text, std::size_t rows) {
    const auto all = kit::TextParagraphs(w, text);
    const auto first = static_cast<std::size_t>(kit::TextFirstShown(w, text));
    // Both ends are clamped to the number of paragraphs, so a view near the end of the text gives
    // fewer rows instead of reading past it.
    return {all.begin() + static_cast<long>(std::min(first, all.size())),
            all.begin() + static_cast<long>(std::min(first + rows, all.size()))};
  }
  // The paragraphs held are consecutive lines of a seq log, the block's first line first.
  static bool Consecutive(Window w, int text) {
    // Each paragraph must be the number before it plus one, which shows a gap as well as a
    // repeated line. A text of one paragraph or none passes, and one that is not a number makes
    // stol throw.
    const auto all = kit::TextParagraphs(w, text);
    for (std::size_t i = 1; i < all.size(); ++i)
      if (std::stol(all[i]) != std::stol(all[i - 1]) + 1) return false;
    return true;
  }
};

// The table sits on the limit: 9999 lines are held whole, while from 10000 on only the last 30
// are.
TEST_F(ViewersTest, SmallLogsLoadWholeLargeOnesArePaged) {
  struct {
    long lines;
    std::size_t held;
  } const cases[] = {{9999, 9999}, {10000, 30}, {25000, 30}};
  for (const auto& c : cases) {
    const std::string log = SeqLog("server.log", c.lines);
    const Window task = StartWith(log, "[Processes]\nQVMERGE=Print agent\n");
    const Window w = OpenedBy(task, kCmdServerLog);
    ASSERT_NE(w, kit::kNoWindow) << c.lines;
    EXPECT_EQ(kit::WinGetTitle(w), "Log File for Main Server");
    EXPECT_EQ(kit::CtlGetText(w, kLogLabel), "Log file: server.log");
    const auto held = kit::TextParagraphs(w, kLogText);
    ASSERT_EQ(held.size(), c.held) << c.lines;
    // Either way the view ends at the end of the file.
    EXPECT_EQ(kit::TextFirstShown(w, kLogText), static_cast<int>(c.held) - 1);
    // sed counts from 1 and includes both ends: for 10000 lines with 30 held, from is 10000 - 30 +
    // 1 = 9971, giving 9971 to 10000.
    const long from = c.lines - static_cast<long>(c.held) + 1;
    EXPECT_EQ(held, CommandLines("sed -n " + std::to_string(from) + "," + std::to_string(c.lines) + "p '" + log + "'"));
    // Counted from 0, the last line of a 10000-line log is 9999.
    EXPECT_EQ(ViewTopLine(w), c.lines - 1);
    kit::WinDestroy(task);
    kit::KitReset();
    // The reset discards the old kit, so h must point to the new one before the next case, or the
    // fixture's TearDown, uses it.
    h = &kit::InstallHeadless();
  }
}

TEST_F(ViewersTest, WrapAndIndent) {
  const std::string line(200, 'x');
  Write("wrap.log", "short\n" + line + "\n");
  struct {
    const char* options;
    // The lengths include the indent. With wrap 80 and indent 16 the first row takes 80
    // characters, the second 64 and the third the remaining 56, so the rows measure 80, 80 and 72.
    std::vector<std::size_t> rows;  // lengths of the long line's rows
    std::size_t indent;
  } const cases[] = {
      {"LogLineWrap=80\nLogLineIndent=16\n", {80, 80, 72}, 16},
      {"LogLineWrap=80\n", {80, 80, 72}, 16},  // the indent's default
      {"", {200}, 0},
      {"LogLineWrap=100\nLogLineIndent=0\n", {100, 100}, 0},
      // Above the piece length the wrap is the piece length: a line is never wider.
      {"LogLineWrap=5000\n", {200}, 0},
      {"LogLineWrap=-3\n", {200}, 0},
  };
  for (const auto& c : cases) {
    const Window task = StartWith(Path("wrap.log"), "[Processes]\nQVMERGE=Print agent\n", c.options);
    const Window w = OpenedBy(task, kCmdServerLog);
    const auto held = kit::TextParagraphs(w, kLogText);
    ASSERT_EQ(held.size(), 1 + c.rows.size()) << c.options;
    EXPECT_EQ(held[0], "short");
    // The rows are put together again without their indents, which must give back the original 200
    // characters: nothing lost at a break and nothing doubled.
    std::string joined = held[1];
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(held[1 + i].size(), c.rows[i]) << c.options << " row " << i;
      if (i > 0) {
        EXPECT_EQ(held[1 + i].substr(0, c.indent), std::string(c.indent, ' ')) << c.options;
        joined += held[1 + i].substr(c.indent);
      }
    }
    EXPECT_EQ(joined, line) << c.options;
    kit::WinDestroy(task);
    kit::KitReset();
    h = &kit::InstallHeadless();
  }
}

TEST_F(ViewersTest, PagingShowsNoLineTwiceAndTheThumbJumps) {
  const std::string log = SeqLog("big.log", 20000);
  const Window task = StartWith(log, "[Processes]\nQVMERGE=Print agent\n");
  const Window w = OpenedBy(task, kCmdServerLog);
  ASSERT_NE(w, kit::kNoWindow);
  // The scroll bar counts lines from 0, so the end of a 20000-line log is position 19999.
  EXPECT_EQ(kit::ScrollGetPos(w, kLogVScroll), 19999);

  // The thumb at line 12345: that line and the 29 after it from the view's top.
  h->ScrollBar(w, kLogVScroll, kit::Scroll::kThumb, 12345);
  EXPECT_EQ(Shown(w, kLogText, 30), CommandLines("sed -n 12346,12375p '" + log + "'"));
  EXPECT_EQ(ViewTopLine(w), 12345);
  EXPECT_EQ(kit::ScrollGetPos(w, kLogVScroll), 12345);
  EXPECT_TRUE(Consecutive(w, kLogText));

  // Up to the top of the block again and again: earlier lines come in, the same text
  // stays in sight, the block stays one run of lines and never grows without bound.
  for (long top = 12345; top > 0;) {
    h->ScrollText(w, kLogText, 0);
    // A fatal check, because the loop ends only if the top line falls with each pass; without
    // progress it would run for ever.
    ASSERT_LT(ViewTopLine(w), top);
    top = ViewTopLine(w);
    ASSERT_TRUE(Consecutive(w, kLogText)) << top;
    ASSERT_LE(kit::TextParagraphs(w, kLogText).size(), 40u + 30u + 71u) << top;
  }
  EXPECT_EQ(kit::TextParagraphs(w, kLogText).front(), "1");
  // And down to the end by lines and pages.
  for (int step = 0; ViewTopLine(w) < 19999 - 40 && step < 5000; ++step) {
    h->ScrollBar(w, kLogVScroll, step % 2 ? kit::Scroll::kPageDown : kit::Scroll::kLineDown, 0);
    ASSERT_TRUE(Consecutive(w, kLogText)) << step;
  }
  // Scrolling to the last paragraph held must bring in what is still missing, so that the block
  // then ends with the file's last line.
  h->ScrollText(w, kLogText, static_cast<int>(kit::TextParagraphs(w, kLogText).size()) - 1);
  EXPECT_EQ(kit::TextParagraphs(w, kLogText).back(), "20000");
  EXPECT_TRUE(Consecutive(w, kLogText));
}

TEST_F(ViewersTest, TheChooserOnlyWhenLogsDiffer) {
  const std::string server = SeqLog("server.log", 5), merge = SeqLog("merge.log", 7);
  struct {
    std::string sections;
    bool chooser;
    std::vector<std::string> entries;
  } const cases[] = {
      // The print agent without its own log shares the server's: no chooser.
      {"[Processes]\nQVMERGE=Print agent\nQVEMIO=E-mail\n", false, {}},
      {"[Processes]\nQVMERGE=Print agent\nQVSERVER=Server\n[QVMERGE]\nLogFile=" + server + "\n", false, {}},
      {"[Processes]\nQVMERGE=Print agent\nQVSERVER=Server\n[QVMERGE]\nLogFile=" + merge + "\n", true,
       {"Print agent", "Server"}},
  };
  for (const auto& c : cases) {
    const Window task = StartWith(server, c.sections);
    std::vector<std::string> entries;
    // The chooser runs inside the menu command, so its handler is set beforehand. Selecting with
    // true is enough to close it with that choice; no button is clicked.
    h->OnModal(kResSelectProcess, [&](Window d) {
      entries = kit::ListLines(d, kSelProcList);
      h->Select(d, kSelProcList, 0, true);  // the print agent
    });
    const Window w = OpenedBy(task, kCmdServerLog);
    ASSERT_NE(w, kit::kNoWindow) << c.sections;
    EXPECT_EQ(h->modals().size(), c.chooser ? 1u : 0u) << c.sections;
    EXPECT_EQ(entries, c.entries);
    // The logs differ in length so that the count shows which one was opened: 7 lines for the
    // print agent's, 5 for the server's.
    EXPECT_EQ(kit::TextParagraphs(w, kLogText).size(), c.chooser ? 7u : 5u) << c.sections;
    kit::WinDestroy(task);
    kit::KitReset();
    h = &kit::InstallHeadless();
  }
}

TEST_F(ViewersTest, OddLogsAndMissingSettings) {
  // 2500 characters without a line end are cut into pieces of at most 1023: 1023 + 1023 + 454.
  Write("noeol.log", std::string(2500, 'a'));
  // The length is given because the text holds a zero byte, at which a plain C string would end.
  // In the window that byte shows as a space and the carriage return disappears, leaving "a b" and
  // "c".
  Write("nul.log", std::string("a\0b\r\nc", 6));
  // The e-mail log is found in two steps: main.ini names this file under [QVEMIO], and this file
  // names the log. That is why the server's log in that case can be a mere "x".
  Write("qvemio.ini", "[Vorlane]\nLogFile=" + Path("nul.log") + "\n");
  struct {
    std::string log;  // the server's LogFile
    int command;
    std::vector<std::string> held;
    int message;
  } const cases[] = {
      {Path("noeol.log"), kCmdServerLog, {std::string(1023, 'a'), std::string(1023, 'a'), std::string(454, 'a')}, 0},
      {Path("nul.log"), kCmdServerLog, {"a b", "c"}, 0},
      {"x", kCmdEmailLog, {"a b", "c"}, 0},
      {Path("missing.log"), kCmdServerLog, {}, kMsgFileNotOpened},
  };
  for (const auto& c : cases) {
    const Window task = StartWith(c.log, "[Processes]\nQVSERVER=Server\n", "QVEMIO=1\n");
    const Window w = OpenedBy(task, c.command);
    EXPECT_EQ(kit::TextParagraphs(w, kLogText), c.held) << c.log;
    // Only the number of boxes is compared: one where a message is named, none where it is 0.
    EXPECT_EQ(h->boxes().size(), c.message ? 1u : 0u) << c.log;
    if (c.command == kCmdEmailLog) {
      EXPECT_EQ(kit::WinGetTitle(w), "Log File for Orbanel E-Mail Agent");
    }
    kit::WinDestroy(task);
    kit::KitReset();
    h = &kit::InstallHeadless();
  }
}

TEST_F(ViewersTest, RejectedFiles) {
  std::filesystem::create_directories(Path("error"));
  Write("error/bad.dat", "^job BAD\nline 2\n");
  // This file exists, but beside the error directory and not in it, so "../secret.txt" has to be
  // refused for its place and not because it is missing.
  Write("secret.txt", "not for the viewer\n");
  EXPECT_EQ(std::system(("seq 1 12000 > '" + Path("error/big.dat") + "'").c_str()), 0);
  const Window task = StartWith("x", "");
  struct {
    std::string name;
    std::vector<std::string> held;  // empty: no window
  } const cases[] = {
      {"bad.dat", {"^job BAD", "line 2"}},
      {"big.dat", CommandLines("sed -n 11971,12000p '" + Path("error/big.dat") + "'")},
      {"../secret.txt", {}},
      {"..", {}},
      {"missing.dat", {}},
  };
  for (const auto& c : cases) {
    h->ClearRecords();
    const auto before = kit::WinChildren(task);
    // The viewer is called directly here, without a menu command, so OpenedBy cannot be used and
    // the new child is searched for in the same way.
    OpenFileViewer("QVSERVER", c.name);
    Window w = kit::kNoWindow;
    for (Window x : kit::WinChildren(task))
      if (std::find(before.begin(), before.end(), x) == before.end()) w = x;
    if (c.held.empty()) {
      // A refused name must leave no window behind and be reported in exactly one box.
      EXPECT_EQ(w, kit::kNoWindow) << c.name;
      ASSERT_EQ(h->boxes().size(), 1u) << c.name;
      continue;
    }
    ASSERT_NE(w, kit::kNoWindow) << c.name;
    EXPECT_EQ(kit::TextParagraphs(w, kViewText), c.held) << c.name;
    EXPECT_EQ(kit::WinGetTitle(w), "View Rejected File - Main Server");
    EXPECT_EQ(kit::CtlGetText(w, kViewLabel), "Rejected file: " + c.name);
    EXPECT_TRUE(h->boxes().empty()) << c.name;
  }
  // From the reject window: View File opens the selected file.
  const Window rejects = OpenedBy(task, kCmdServerRejects);
  ASSERT_NE(rejects, kit::kNoWindow);
  const auto lines = kit::ListLines(rejects, kRejectList);
  const int bad = static_cast<int>(std::find(lines.begin(), lines.end(), "bad.dat") - lines.begin());
  h->Select(rejects, kRejectList, bad, true);
  // The loop's viewers are still open under the same title, but the reject window was opened after
  // them. A viewer at the end of the list is therefore the one this selection opened.
  EXPECT_EQ(kit::WinGetTitle(kit::WinChildren(task).back()), "View Rejected File - Main Server");
}

}  // namespace
