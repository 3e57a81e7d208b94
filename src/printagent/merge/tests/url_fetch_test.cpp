// Fetching URLs from real servers on 127.0.0.1: python's http.server for files (its
// request log is read back) and the test's own handler for the answers a server may give.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "port/file.h"
#include "printagent/merge/job_driver.h"
#include "printagent/merge/tests/loopback_server.h"
#include "printagent/merge/tests/merge_fixture.h"
#include "printagent/merge/url_cache.h"
#include "printagent/merge/url_client.h"
#include "printagent/merge/url_fetch.h"
#include "printagent/merge/url_refs.h"

namespace {

namespace fs = std::filesystem;
using loopback::FreePort;
using loopback::Server;

// Fixture for tests that fetch over real sockets. Each test gets its own www directory to serve
// and tmp directory to catch temporary files. It then either calls the URL functions directly
// after Use, or runs whole jobs with RunJob and reads back the output and the server's request
// log.
class UrlFetch : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    fs::create_directories(Path("www"));
    fs::create_directories(Path("tmp"));
    // Copies fetched without a cache land here, so a test can list tmp to prove that nothing was
    // left behind.
    setenv("TMPDIR", Path("tmp").c_str(), 1);
    Use("");
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    MergeTest::TearDown();
  }
  // Keeps the INI text for RunJob, which applies it again before each job, and starts a fresh job
  // state for tests that call the resolver without running a job.
  void Use(const std::string& urlCache) {
    ini_ = "[Vorlane]\nSecurityLevel=0\n[URLCache]\n" + urlCache;
    UseIni(ini_);
    InitJobState();
    // Set after InitJobState, because a new job state would not keep a level set earlier.
    Job().SecurityLevel = 0;
  }
  // python's own file server with its request log.
  Server FileServer() {
    // The port is picked before the server starts because it has to go on python's command line;
    // the lambda then hands the same number to Server.
    const int port = FreePort();
    const std::string p = std::to_string(port);
    // With exec, python replaces the shell, so the process that was started is the server itself.
    // http.server writes its request lines to stderr, which goes to the log that Requests reads.
    return Server({"/bin/sh", "-c", "exec python3 -m http.server --bind 127.0.0.1 " + p + " --directory '" +
                                        Path("www") + "' 2>'" + Path("server.log") + "'"},
                  [port] { return port; });
  }
  // The test's handler: special answers and the files of www.
  Server Handler() { return loopback::Handler(Path("www"), Path("port"), Path("handler.log")); }
  // Requests of the file server's log: "HEAD 200", "GET 200", "HEAD 304" ...
  std::vector<std::string> Requests(const std::string& path) const {
    std::vector<std::string> out;
    std::istringstream log(Read(Path("server.log")));
    for (std::string line; std::getline(log, line);) {
      for (const char* m : {"HEAD", "GET"}) {
        // The status is the three characters after this key: a log line holding "GET /d.dat
        // HTTP/1.1" 200 gives "GET 200". The closing HTTP/1.1 keeps a longer path with the same
        // start from matching.
        const std::string key = std::string("\"") + m + " " + path + " HTTP/1.1\" ";
        const size_t at = line.find(key);
        if (at != std::string::npos) out.push_back(std::string(m) + " " + line.substr(at + key.size(), 3));
      }
    }
    return out;
  }
  std::string ini_;
  std::vector<std::string> FilesIn(const std::string& dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Path(dir))) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, and tests pick names by index.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Each job as a new print agent process over this INI text.
  int RunJob(const std::string& dataUrl) {
    UseIni(ini_);
    driver_.Clear();
    EXPECT_EQ(Start({"qvmerge", "-j", "-arxjob.rsp", "inv", dataUrl, "-ajb"}), 0);
    return QvMergeMain(argc_, startArgv_);
  }
};

// Three jobs share one cache directory. The first sends HEAD and GET, the second only a HEAD
// answered by 304, and the third, after the file has changed, HEAD and GET again.
TEST_F(UrlFetch, CacheSendsHeadAndGetsOnlyWhatChanged) {
  Server server = FileServer();
  const std::string cache = Path("cache");
  Write("www/d.dat", "first logo\n");
  // HTTP dates count whole seconds. With the file two hours old, the rewrite further down is sure
  // to get a later date; two writes within one second would look unchanged and be answered with
  // 304.
  fs::last_write_time(Path("www/d.dat"), fs::file_time_type::clock::now() - std::chrono::hours(2));
  Use("UrlCacheDir=" + cache + "\n");
  const std::string url = server.Url("/d.dat");

  ASSERT_EQ(RunJob(url), 0) << LogText();
  const std::string out1 = driver_.output();
  EXPECT_NE(out1.find("first logo"), std::string::npos) << out1;
  EXPECT_EQ(Requests("/d.dat"), (std::vector<std::string>{"HEAD 200", "GET 200"}));
  ASSERT_EQ(RunJob(url), 0) << Read(Path("job.rsp"));
  EXPECT_EQ(driver_.output(), out1);
  EXPECT_EQ(Requests("/d.dat"), (std::vector<std::string>{"HEAD 200", "GET 200", "HEAD 304"}));
  const std::vector<std::string> cached = FilesIn("cache");
  ASSERT_EQ(cached.size(), 3u);  // the copy, the index and the lock
  // Upper case sorts before lower case, so the QU copy comes ahead of the qvurlcch index and lock
  // files. The copy keeps the extension of the URL.
  EXPECT_TRUE(cached[0].starts_with("QU") && cached[0].ends_with(".dat")) << cached[0];

  Write("www/d.dat", "second logo\n");
  ASSERT_EQ(RunJob(url), 0) << LogText();
  EXPECT_NE(driver_.output().find("second logo"), std::string::npos);
  // Three requests from the first two jobs, plus the HEAD and GET of this one.
  EXPECT_EQ(Requests("/d.dat").size(), 5u);
  EXPECT_EQ(Requests("/d.dat").back(), "GET 200");
  auto index = UrlCache::Open(cache, 1);
  ASSERT_TRUE(index);
  UrlCacheEntry e;
  ASSERT_EQ(index->Lookup(url, e), CacheLookup::kFound);
  EXPECT_EQ(Read(e.localFile), "second logo\n");
  EXPECT_FALSE(fs::exists(Path("cache/" + cached[0])));  // the old copy is gone
  // A single line means that the entry for the new copy took the place of the old one and was not
  // added beside it.
  const std::string lines = Read(index->IndexPath());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
}

// With no cache there is no older copy to compare with, so the job sends a GET and no HEAD, and
// its copy is gone from tmp when the job ends.
TEST_F(UrlFetch, WithoutTheCacheTheCopyGoesWithTheJob) {
  Server server = FileServer();
  Write("www/d.dat", "data line\n");
  ASSERT_EQ(RunJob(server.Url("/d.dat")), 0) << LogText() << Read(Path("job.rsp"));
  EXPECT_NE(driver_.output().find("data line"), std::string::npos);
  EXPECT_EQ(Requests("/d.dat"), (std::vector<std::string>{"GET 200"}));
  EXPECT_TRUE(FilesIn("tmp").empty());
}

// Every answer that is not a whole body leaves no file behind and gives the URL text back.
TEST_F(UrlFetch, FailedDownloadsLeaveNothing) {
  Server server = Handler();
  Write("www/logo.txt", "logo\n");
  struct Case {
    const char* path;
    bool fetched;
    const char* content;  // or the cause in the trace
  } cases[] = {
      {"/chunked.txt", true, "first part, second part\n"},
      {"/logo.txt", true, "logo\n"},
      {"/status/404", false, "status 404"},
      {"/status/500", false, "status 500"},
      {"/moved", false, "status 302"},  // redirects are not followed
      {"/short.txt", false, "not fetched"},
      {"/stall.txt", false, "timed out"},
  };
  // The whole table runs twice, first without a cache and then with one, since both ways must
  // treat a failed answer alike.
  for (const std::string& cacheDir : {std::string(), Path("cache")}) {
    for (const Case& c : cases) {
      // The short timeout bounds the wait for the stalled answer. Use also starts a new job, so
      // files fetched by an earlier case don't show in fetchedFiles.
      Use("UrlFetchTimeout=1\nUrlCacheDir=" + cacheDir + "\n");
      const std::string url = server.Url(c.path);
      const OptText got = ResolveFileOrURL(url.c_str(), nullptr);
      ASSERT_TRUE(got) << c.path;
      if (c.fetched) {
        EXPECT_NE(*got, url) << c.path;
        EXPECT_EQ(Read(*got), c.content) << c.path;
        // Copies in a cache outlive the job; without one they belong to the job. No job end runs
        // here, so the test removes the uncached copy itself before it looks at tmp.
        EXPECT_EQ(Job().fetchedFiles.keep, !cacheDir.empty());
        if (cacheDir.empty()) fs::remove(*got);
      } else {
        EXPECT_EQ(*got, url) << c.path;
        EXPECT_TRUE(Job().fetchedFiles.files.empty()) << c.path;
        EXPECT_NE(LogText().find(c.content), std::string::npos) << c.path << "\n" << LogText();
      }
      EXPECT_TRUE(FilesIn("tmp").empty()) << c.path;
    }
  }
  for (const std::string& f : FilesIn("cache"))
    EXPECT_TRUE(f == "qvurlcch.idx" || f == "qvurlcch.lck" || f.starts_with("QU")) << f;
  // Only /chunked.txt and /logo.txt were stored; the five failing answers added no file to the
  // cache.
  EXPECT_EQ(FilesIn("cache").size(), 4u);  // two copies, the index and the lock
}

// Takes one client handle through its life: creation, refused URLs, downloads to a named file,
// HEAD checks against a cache, disconnection and destruction.
TEST_F(UrlFetch, HandleOperations) {
  Server server = Handler();
  Write("www/logo.txt", "logo\n");
  EXPECT_EQ(UrlClientCreate(""), nullptr);
  auto h = UrlClientCreate("agent");
  ASSERT_TRUE(h);
  std::string local;
  EXPECT_FALSE(UrlClientFetch(*h, server.Url("/logo.txt"), false, local));  // not connected
  // Refused for different reasons: the https scheme, an ftp URL, which UrlParse itself accepts but
  // this handle does not, and a text under the 10 characters a URL needs.
  for (const char* refused : {"https://127.0.0.1/logo.txt", "ftp://u:p@127.0.0.1/logo.txt", "http://x"})
    EXPECT_FALSE(UrlClientSetUrl(*h, refused)) << refused;

  // A download that fails leaves the file it was to replace as it was.
  const std::string target = Path("tmp/target.txt");
  Write("tmp/target.txt", "old\n");
  ASSERT_TRUE(UrlClientSetUrl(*h, server.Url("/status/404")));
  EXPECT_FALSE(HttpDownloadToFile(*h, target));
  EXPECT_EQ(h->last.status, 404);
  EXPECT_EQ(Read(target), "old\n");
  ASSERT_TRUE(UrlClientSetUrl(*h, server.Url("/logo.txt")));
  ASSERT_TRUE(HttpDownloadToFile(*h, target)) << h->lastError;
  EXPECT_EQ(Read(target), "logo\n");
  EXPECT_EQ(h->entry.size, 5);
  // Neither the failed nor the successful download left a temporary file beside the target.
  EXPECT_EQ(FilesIn("tmp"), std::vector<std::string>{"target.txt"});

  // HEAD against the cache: 200 before the copy, 304 after; other answers fail.
  ASSERT_TRUE(UrlCacheOpen(*h, Path("cache")));
  ASSERT_TRUE(HttpCheckHead(*h)) << h->lastError;
  EXPECT_EQ(h->found, CacheLookup::kNotFound);
  EXPECT_EQ(h->last.status, 200);
  ASSERT_TRUE(UrlClientFetch(*h, server.Url("/logo.txt"), true, local)) << h->lastError;
  EXPECT_EQ(Read(local), "logo\n");
  // The fetch has put a copy in the cache, so the same check now finds an entry, and 304 counts as
  // success.
  ASSERT_TRUE(HttpCheckHead(*h)) << h->lastError;
  EXPECT_EQ(h->found, CacheLookup::kFound);
  EXPECT_EQ(h->last.status, 304);
  ASSERT_TRUE(UrlClientSetUrl(*h, server.Url("/status/500")));
  EXPECT_FALSE(HttpCheckHead(*h));
  EXPECT_EQ(h->last.status, 500);

  EXPECT_TRUE(UrlClientDisconnect(*h));
  EXPECT_FALSE(HttpSendRequest(*h, "HEAD", {}));
  // Destroying the handle also clears the caller's pointer.
  EXPECT_TRUE(UrlClientDestroy(h));
  EXPECT_EQ(h, nullptr);
}

TEST_F(UrlFetch, RefusedNames) {
  struct Case {
    const char* name;
    const char* base;
    int security;
    const char* prefixes;
    int message;
  } cases[] = {
      {"http://127.0.0.1:1/a.png", nullptr, 4, "", -259},  // URL support off
      {"logo.png", "https://example.org/img", 0, "", -267},
      {"http://short", nullptr, 0, "", -267},
      {"ftp://u:p@127.0.0.1/a.png", nullptr, 0, "", -268},
      {"http://127.0.0.1:1/a.png", nullptr, 0, "http://example.org/;http://127.0.0.2/", -430},
  };
  for (const Case& c : cases) {
    Use(std::string("UrlPrefixes=") + c.prefixes + "\n");
    // Must follow Use, which puts the level back to 0.
    Job().SecurityLevel = c.security;
    EXPECT_FALSE(ResolveFileOrURL(c.name, c.base)) << c.name;
    EXPECT_EQ(LastMessage(), c.message) << c.name << "\n" << LogText();
  }
  // An allowed prefix is fetched, and fails here: nothing listens on port 1, so no
  // connection can be made.
  Use("UrlPrefixes=http://example.org/; HTTP://127.0.0.1:1/\n");
  // The prefix matches in spite of its upper-case scheme and the blank after the semicolon, so the
  // message is -268 for the failed connection and not -430.
  EXPECT_FALSE(ResolveFileOrURL("http://127.0.0.1:1/a.png", nullptr));
  EXPECT_EQ(LastMessage(), -268) << LogText();
}

// Eight processes share one cache directory and fetch four URLs, two processes to each: children 0
// and 4 both ask for f0.txt. Every fetch must succeed, and each index line must be whole and name
// a complete copy.
TEST_F(UrlFetch, EightAgentsAtOnceLeaveAParseableIndex) {
  Server server = Handler();
  for (int i = 0; i < 4; ++i) Write("www/f" + std::to_string(i) + ".txt", std::string(5000, 'a' + i));
  UrlFetchSettings settings;
  settings.cacheDir = Path("cache");
  std::vector<pid_t> children;
  for (int i = 0; i < 8; ++i) {
    const auto url = UrlParse(server.Url("/f" + std::to_string(i % 4) + ".txt"));
    ASSERT_TRUE(url);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves with _exit so that it runs none of the destructors and exit handlers it
    // inherited from the test process, the server object's included.
    if (pid == 0) _exit(UrlClientFetch(*url, settings).ok ? 0 : 1);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Read as plain text and parsed line by line, so that a torn or mixed line fails the test.
  std::istringstream index(Read(Path("cache/qvurlcch.idx")));
  int lines = 0;
  for (std::string line; std::getline(index, line); ++lines) {
    const auto e = ParseIndexLine(line);
    ASSERT_TRUE(e) << line;
    EXPECT_EQ(Read(e->localFile).size(), 5000u) << line;
  }
  // A lower bound, because two processes that fetch the same URL may each leave a line.
  EXPECT_GE(lines, 4);
}

}  // namespace
