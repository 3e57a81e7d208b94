// The run to memory's temporary file, seen from outside the plug-in: it has no name in
// the temporary directory, only its owner may read it, it goes with the handle, and a run
// that fails late, or cannot write or make it, leaves nothing behind and says why.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "lib/xmldata/plugin/tests/plugin_fixture.h"

namespace {

// TMPDIR set to a directory of the test's while the object lives.
class TempDirSetting {
 public:
  explicit TempDirSetting(const std::string& dir) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TempDirSetting() {
    if (old_) setenv("TMPDIR", old_->c_str(), 1);
    else unsetenv("TMPDIR");
  }
  TempDirSetting(const TempDirSetting&) = delete;
  TempDirSetting& operator=(const TempDirSetting&) = delete;

 private:
  std::optional<std::string> old_;
};

// The process's open files that lie in dir, as /proc/self/fd names them.
std::vector<std::string> OpenFilesIn(const fs::path& dir) {
  std::vector<std::string> open;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(e.path(), ec);
    if (!ec && target.string().rfind(dir.string() + "/", 0) == 0) open.push_back(e.path().string() + " " + target.string());
  }
  return open;
}

size_t SpoolEntries(const fs::path& dir) { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }

// Records of a name and a total; the last one as given.
std::string SpoolRecords(int count, const std::string& last) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoices>\n";
  for (int i = 1; i < count; ++i)
    xml += "<invoice><NAME>Customer " + std::to_string(i) + "</NAME><TOTAL>" + std::to_string(i) + ".00</TOTAL></invoice>\n";
  return xml + last + "\n</invoices>\n";
}

std::vector<char*> SpoolArgv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return argv;
}

// A directory of the test's, with tmp/ in it for the temporary files.
class XmlTransSpool : public ::testing::Test {
 protected:
  XmlTransSpool() { fs::create_directory(tmp_); }
  XmlTransDir dir_;
  const fs::path tmp_ = dir_.path() / "tmp";
};

TEST_F(XmlTransSpool, TheTranslationWaitsInAFileWithoutANameAndGoesWithTheHandle) {
  const XmlTransDir& dir = dir_;
  const fs::path& tmp = tmp_;
  const std::string data = dir.put("data.xml", SpoolRecords(3000, "<invoice><NAME>last</NAME></invoice>"));
  // The file run's output, through its own file, is what the host must read.
  std::vector<std::string> fileArgs = dir.args(data, {"data.record=2", "output.uri=" + dir.file("out.dat")});
  std::vector<char*> fileArgv = SpoolArgv(fileArgs);
  const XmlTransPlugin& p = xmlPlugin();
  ASSERT_EQ(p.toDat(static_cast<int>(fileArgv.size()), fileArgv.data()), 1);
  std::string expected;
  for (char c : xmlReadFile(dir.file("out.dat")))
    if (c != '\r') expected += c;
  ASSERT_GT(expected.size(), 64u * 1024) << "more than one window of the delivery";

  TempDirSetting setting(tmp.string());
  std::vector<std::string> args = dir.args(data, {"data.record=2", "data.incrementalLoad=1"});
  std::vector<char*> argv = SpoolArgv(args);
  void* handle = nullptr;
  ASSERT_EQ(p.toStream(static_cast<int>(argv.size()), argv.data(), &handle), 1) << xmlMessageTexts(xmlMessages(handle));
  EXPECT_EQ(SpoolEntries(tmp), 0u) << "no name in the temporary directory";
  const std::vector<std::string> open = OpenFilesIn(tmp);
  ASSERT_EQ(open.size(), 1u) << ::testing::PrintToString(open);
  EXPECT_NE(open[0].find("(deleted)"), std::string::npos) << open[0];
  struct stat st {};
  ASSERT_EQ(::stat(open[0].substr(0, open[0].find(' ')).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "for the owner alone";
  EXPECT_EQ(static_cast<size_t>(st.st_size), expected.size()) << "written whole before the first line";
  std::string text;
  std::vector<char> buffer(1027);
  int r = 0;
  while ((r = p.getStr(buffer.data(), static_cast<unsigned>(buffer.size()), handle)) == QV_XMLTRANS_LINE) text += buffer.data();
  EXPECT_EQ(r, QV_XMLTRANS_END);
  EXPECT_EQ(text, expected);
  p.free(handle);
  EXPECT_TRUE(OpenFilesIn(tmp).empty()) << "the file went with the handle";
  EXPECT_EQ(SpoolEntries(tmp), 0u);
}

// A record that fails after thousands were translated fails the run before the host reads
// a line: the host prints nothing of the job, and the file is gone with the failure.
TEST_F(XmlTransSpool, ALateBadRecordFailsTheRunBeforeAnyLineAndLeavesNoFile) {
  const XmlTransDir& dir = dir_;
  const fs::path& tmp = tmp_;
  struct Case {
    const char* name;
    std::string last;                // the last record
    std::vector<std::string> more;   // settings
    unsigned id;                     // the failure's message, 0 for the parser's own
    std::string words;               // in its text
  } const cases[] = {
      {"a mismatched end tag, read record by record", "<invoice><NAME>last</NOM></invoice>", {"data.incrementalLoad=1"}, 0,
       "Mismatched tag"},
      {"a character the code page cannot hold", "<invoice><NAME>\xce\xa9 5</NAME></invoice>",
       {"data.incrementalLoad=1", "codepage=ISO-8859-1"}, 29248, "NAME"},
      {"the same, the file loaded whole", "<invoice><NAME>\xce\xa9 5</NAME></invoice>", {"codepage=ISO-8859-1"}, 29248,
       "NAME"},
  };
  TempDirSetting setting(tmp.string());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string data = dir.put("data.xml", SpoolRecords(3000, c.last));
    std::vector<std::string> more = {"data.record=2"};
    more.insert(more.end(), c.more.begin(), c.more.end());
    std::vector<std::string> args = dir.args(data, more);
    std::vector<char*> argv = SpoolArgv(args);
    const XmlTransPlugin& p = xmlPlugin();
    void* handle = nullptr;
    EXPECT_EQ(p.toStream(static_cast<int>(argv.size()), argv.data(), &handle), 0) << "case " << i << ": " << c.name;
    ASSERT_NE(handle, nullptr) << "case " << i;
    char buffer[256] = "unread";
    EXPECT_EQ(p.getStr(buffer, sizeof buffer, handle), 0) << "case " << i << ": no line of a failed run";
    EXPECT_STREQ(buffer, "unread") << "case " << i;
    EXPECT_TRUE(OpenFilesIn(tmp).empty()) << "case " << i << ": the file went with the failure";
    EXPECT_EQ(SpoolEntries(tmp), 0u) << "case " << i;
    const std::vector<XmlTransMessage> messages = xmlMessages(handle);
    ASSERT_GE(messages.size(), 2u) << "case " << i;
    const XmlTransMessage& error = messages[messages.size() - 2];
    EXPECT_EQ(error.severity, 4u) << "case " << i;
    if (c.id) {
      EXPECT_EQ(error.id, c.id) << "case " << i << "\n" << xmlMessageTexts(messages);
    }
    EXPECT_NE(error.text.find(c.words), std::string::npos) << "case " << i << ": " << error.text;
    p.free(handle);
  }
}

// What a run to memory in a child process answered: its result, then each kept message as
// "id text" on a line.
std::string SpoolRunInChild(const std::vector<std::string>& runArgs, const std::string& tmp, rlim_t fileSizeLimit) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    setenv("TMPDIR", tmp.c_str(), 1);
    // Over the limit a write fails with EFBIG instead of the signal ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<std::string> args = runArgs;
    std::vector<char*> argv = SpoolArgv(args);
    const XmlTransPlugin& p = xmlPlugin();
    void* handle = nullptr;
    const int result = p.toStream(static_cast<int>(argv.size()), argv.data(), &handle);
    char buffer[256];
    std::string answer = std::to_string(result) + " " + std::to_string(p.getStr(buffer, sizeof buffer, handle)) + " " +
                         std::to_string(OpenFilesIn(tmp).size()) + "\n";
    for (const XmlTransMessage& m : xmlMessages(handle)) answer += std::to_string(m.id) + " " + m.text + "\n";
    p.free(handle);
    for (size_t at = 0; at < answer.size();) {
      const ssize_t n = ::write(pipeFds[1], answer.data() + at, answer.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string answer;
  char chunk[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;) answer.append(chunk, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) answer += "child status " + std::to_string(status);
  return answer;
}

// A file that cannot be made, or a write that fails (here the file size limit, as a full
// disk would), fails the run with the directory and the system's reason: never a
// translation cut short that the host would print as if it were whole.
TEST_F(XmlTransSpool, AFileThatCannotBeMadeOrWrittenFailsTheRunWithWhy) {
  const XmlTransDir& dir = dir_;
  const fs::path& tmp = tmp_;
  const std::string data = dir.put("data.xml", SpoolRecords(3000, "<invoice><NAME>last</NAME></invoice>"));
  struct Case {
    const char* name;
    std::string tmp;
    rlim_t limit;
    std::string message;
  } const cases[] = {
      {"writes past a file size limit of 16 KB", tmp.string(), 16 * 1024,
       "29254 The translation could not be written to its temporary file in the directory \"" + tmp.string() +
           "\": File too large. Nothing of it was read.\n"},
      {"a temporary directory that does not exist", dir.file("missing"), RLIM_INFINITY,
       "29253 No temporary file for the translation could be made in the directory \"" + dir.file("missing") +
           "\": No such file or directory.\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string answer =
        SpoolRunInChild(dir.args(data, {"data.record=2", "data.incrementalLoad=1"}), c.tmp, c.limit);
    EXPECT_EQ(answer.substr(0, answer.find('\n') + 1), "0 0 0\n")
        << "case " << i << " (" << c.name << "): failed, no line, no file open\n" << answer;
    EXPECT_NE(answer.find(c.message), std::string::npos) << "case " << i << " (" << c.name << ")\n" << answer;
    EXPECT_NE(answer.find("29237 The XML data import failed.\n"), std::string::npos) << "case " << i << "\n" << answer;
    EXPECT_EQ(SpoolEntries(tmp), 0u) << "case " << i;
  }
}

}  // namespace
