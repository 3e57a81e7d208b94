/*
 * Checks the pieces below a URL fetch without any server: HTTP dates, URL parsing, the text form
 * of index lines, and the cache directory with its index and lock. The first three are pure text
 * conversions, tested with tables of accepted and refused input. The cache tests work on a real
 * directory and build on the line format: they write entries, tamper with the index or hold its
 * lock from another process, and then look at what Lookup and Remove do.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "port/file.h"
#include "port/file_lock.h"
#include "printagent/merge/http_dates.h"
#include "printagent/merge/url_cache.h"
#include "printagent/merge/url_refs.h"
#include "runtime/tests/temp_dir_test.h"

namespace {

// The same instant is read from the four-digit form and from the older form with a full day name
// and two-digit year, where 94 means 1994. Month names match in any case, while a missing time, an
// hour of 24 or a three-digit year is refused.
TEST(HttpDates, FormatAndParse) {
  EXPECT_EQ(FormatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(FormatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  struct Case {
    const char* text;
    long want;  // -1: refused
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
      {"sun, 06 nOV 1994 08:49:37 GMT", 784111777},
      {"Mon, 29 Feb 2016 23:59:59 GMT", 1456790399},
      {"Sun, 06 Nov 1994", -1},
      {"Sun, 06 Xyz 1994 08:49:37 GMT", -1},
      {"Sun 06 Nov 1994 08:49:37 GMT", -1},
      {"Sun, 06 Nov 199 08:49:37 GMT", -1},
      {"Sun, 06 Nov 1994 24:00:00 GMT", -1},
      {"Sun, 06 Nov 0306 04:05:07 GMT", -1},
      {"", -1},
  };
  for (const Case& c : cases) {
    const auto t = ParseHttpDate(c.text);
    if (c.want < 0) {
      EXPECT_FALSE(t) << c.text;
    } else {
      // A date refused by mistake turns into -1 here and so fails the comparison.
      EXPECT_EQ(t.value_or(-1), c.want) << c.text;
    }
  }
  EXPECT_EQ(ParseHttpDate(FormatHttpDate(1700000000)).value_or(0), 1700000000);
}

TEST(UrlParse, Cases) {
  struct Case {
    std::string url;
    bool ok;
    int scheme, port;
    const char* host;
    const char* path;
  } cases[] = {
      {"http://example.org/a/b.png", true, kUrlHttp, 0, "example.org", "/a/b.png"},
      {"HTTP://127.0.0.1:8080/x", true, kUrlHttp, 8080, "127.0.0.1", "/x"},
      {"ftp://user:pw@host/f.txt", true, kUrlFtp, 0, "host", "/f.txt"},
      {"http://a/", false, 0, 0, "", ""},                     // fewer than 10 characters
      {"https://example.org/a", false, 0, 0, "", ""},         // https refused
      {"gopher://example.org/a", false, 0, 0, "", ""},
      {"http://example.org", false, 0, 0, "", ""},            // no path
      {"http:/example.org/a", false, 0, 0, "", ""},           // one slash
      {"http://" + std::string(129, 'h') + "/a", false, 0, 0, "", ""},
      {"http://" + std::string(128, 'h') + "/a", true, kUrlHttp, 0, nullptr, "/a"},
      {"http://host:99999/a", false, 0, 0, "", ""},
      {"http://host:8x/a.png", false, 0, 0, "", ""},
      {"ftp://user:pw.host/f", false, 0, 0, "", ""},         // ':' without '@'
      {"http://host/a\nb.png", false, 0, 0, "", ""},          // would forge an index line
      {"http://host/a\x1f.png", false, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    const auto p = UrlParse(c.url);
    ASSERT_EQ(p.has_value(), c.ok) << c.url;
    if (!p) continue;
    EXPECT_EQ(p->scheme, c.scheme) << c.url;
    EXPECT_EQ(p->port, c.port) << c.url;
    // The 128-character host is built at run time, so its case has no literal to compare with.
    if (c.host != nullptr) {
      EXPECT_EQ(p->host, c.host) << c.url;
    }
    EXPECT_EQ(p->path, c.path) << c.url;
  }
}

// Quotes and backslashes in a URL are escaped with a backslash, so that the closing quote of a
// field stays recognisable. The three numbers are the stored time, the last-modified time and the
// size, in that order.
TEST(UrlCacheIndex, LinesReadBackAsWritten) {
  const UrlCacheEntry e{"http://h/q\"uo\\te.png", "/c/QU1.png", 1700000000, 784111777, 42};
  const std::string line = FormatIndexLine(e);
  EXPECT_EQ(line, "\"http://h/q\\\"uo\\\\te.png\" \"/c/QU1.png\" 1700000000 784111777 42\n");
  const auto back = ParseIndexLine(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->url, e.url);
  EXPECT_EQ(back->localFile, e.localFile);
  EXPECT_EQ(back->stored, e.stored);
  EXPECT_EQ(back->lastModified, e.lastModified);
  EXPECT_EQ(back->size, e.size);

  // The reader is lenient about what stands between the fields and about a trailing carriage
  // return, but strict about the rest: exactly three numbers, closed quotes and a URL that isn't
  // empty. That is how a half-written line is told from a whole one.
  struct Case {
    const char* line;
    const char* url;  // nullptr: not a line
  } cases[] = {
      {"<http://h/a.png>, (comment) = /c/QU2.png 1 2 3", "http://h/a.png"},
      {"\"http://h/a.png\";\"/c/x\" 1 2 3\r", "http://h/a.png"},
      {"\"http://h/a.png\" \"/c/x\" 1 2", nullptr},  // torn append
      {"\"http://h/a.png\" \"/c/x", nullptr},
      {"\"http://h/a.png\" \"/c/x\" 1 2 3 junk", nullptr},
      {"\"\" \"/c/x\" 1 2 3", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto p = ParseIndexLine(c.line);
    if (c.url == nullptr) {
      EXPECT_FALSE(p) << c.line;
    } else {
      EXPECT_EQ(p ? p->url : "none", c.url) << c.line;
    }
  }
}

class UrlCacheTest : public TempDirTest {
 protected:
  // Two levels deep, so that opening the cache has to create the parent as well.
  std::string Dir() const { return Path("cache/sub"); }
  UrlCache Open(int wait = 1) {
    auto c = UrlCache::Open(Dir(), wait);
    EXPECT_TRUE(c);
    return std::move(*c);
  }
};

// An index line is not believed by itself: the copy it names must be an existing regular file
// inside the cache directory before Lookup returns it or Remove deletes it.
TEST_F(UrlCacheTest, ForgedAndMissingCopies) {
  UrlCache cache = Open();
  ASSERT_TRUE(std::filesystem::is_directory(Dir()));  // parents made
  const std::string outside = Write("precious.txt", "keep me");
  const std::string own = Write("cache/sub/QUown.png", "copy");
  // The size matches the 7 bytes of the file, so only its place outside the cache can be the
  // reason for refusing it.
  ASSERT_TRUE(cache.Append({"http://h/forged.png", outside, 1, 0, 7}));
  ASSERT_TRUE(cache.Append({"http://h/dir.png", Dir(), 1, 0, 0}));
  ASSERT_TRUE(cache.Append({"http://h/own.png", own, 1, 0, 4}));
  ASSERT_TRUE(cache.Append({"http://h/gone.png", Dir() + "/QUgone.png", 1, 0, 4}));
  { std::ofstream(cache.IndexPath(), std::ios::app) << "\"http://h/torn.png\" \"" << own << "\" 1"; }

  UrlCacheEntry e;
  EXPECT_EQ(cache.Lookup("http://h/forged.png", e), CacheLookup::kNotFound);
  EXPECT_EQ(cache.Lookup("http://h/dir.png", e), CacheLookup::kNotFound);
  EXPECT_EQ(cache.Lookup("http://h/torn.png", e), CacheLookup::kNotFound);
  ASSERT_EQ(cache.Lookup("http://h/own.png", e), CacheLookup::kFound);
  EXPECT_EQ(e.localFile, own);
  EXPECT_EQ(e.size, 4);
  // A copy that is gone drops its line.
  EXPECT_EQ(cache.Lookup("http://h/gone.png", e), CacheLookup::kNotFound);
  EXPECT_EQ(port::ReadWholeFile(cache.IndexPath()).value_or("").find("gone.png"), std::string::npos);

  ASSERT_TRUE(cache.Remove("http://h/forged.png"));
  ASSERT_TRUE(cache.Remove("http://h/own.png"));
  EXPECT_EQ(Read(outside), "keep me");  // a forged line deletes nothing
  EXPECT_FALSE(std::filesystem::exists(own));
  const std::string index = port::ReadWholeFile(cache.IndexPath()).value_or("");
  // Only the dir.png line remains, as its failed lookup did not drop it. The lookup of gone.png
  // dropped that line, the two Remove calls took forged.png and own.png, and the torn line did not
  // survive the rewriting.
  EXPECT_EQ(index, FormatIndexLine({"http://h/dir.png", Dir(), 1, 0, 0}));
}

// A child process takes the cache lock and is killed while holding it. Lookup has to report
// failure while the lock is held and work again once the child is gone.
TEST_F(UrlCacheTest, LockOfAKilledHolderIsReleased) {
  UrlCache cache = Open(1);
  ASSERT_TRUE(cache.Append({"http://h/a.png", Write("cache/sub/QUa.png", "a"), 1, 0, 1}));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = port::FileLock::Acquire(Dir() + "/qvurlcch.lck", 0);
    // One byte through the pipe tells the parent that the attempt is over and whether the lock was
    // obtained, so the parent needs no sleep to get the timing right.
    const char c = lock ? '1' : '0';
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  // With the parent's own write end closed, the read below returns 0 instead of blocking if the
  // child dies before it writes.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  ASSERT_EQ(c, '1');
  UrlCacheEntry e;
  EXPECT_EQ(cache.Lookup("http://h/a.png", e), CacheLookup::kFailed);  // held past the wait
  // SIGKILL can't be caught, so the child runs no cleanup of its own and the release has to come
  // from the system.
  kill(child, SIGKILL);
  // Waiting makes sure that the child has ended, and with it its hold on the lock, before the next
  // lookup.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(cache.Lookup("http://h/a.png", e), CacheLookup::kFound);
}

}  // namespace
