#include "printagent/merge/url_fetch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "port/http_client.h"
#include "port/tempfile.h"
#include "printagent/merge/http_dates.h"
#include "printagent/merge/url_cache.h"
#include "runtime/pathutil.h"
#include "runtime/profile.h"

namespace {

constexpr const char* kUrlUserAgent = "Orvex Orbanel Voradi Rozazi Print Agent v1.0";

// The extension of the URL path's file name, with its dot, or nothing.
std::string UrlExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos || dot + 1 == file.size()) return {};
  std::string ext = file.substr(dot);
  for (char c : ext)
    if (c == '?' || c == '#' || c == '/' || c == ' ') return {};
  return ext;
}

std::string StatusCause(const char* what, const port::HttpResponse& r) {
  if (!r.error.empty()) return std::string(what) + ": " + r.error;
  return std::string(what) + ": status " + std::to_string(r.status);
}

// The file's times become the Last-Modified date, so that the next If-Modified-Since
// names the server's own time for it.
long StampLastModified(const std::string& file, const std::string& lastModified) {
  const auto t = ParseHttpDate(lastModified);
  if (!t) return 0;
  timespec times[2] = {{*t, 0}, {*t, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  return static_cast<long>(*t);
}

struct Download {
  bool ok = false;
  std::string cause;
  std::string lastModified;
  std::int64_t size = 0;
};

Download GetInto(port::HttpClient& client, const std::string& url, port::TempFile& into) {
  Download d;
  const port::HttpResponse r = client.Get(url, into.fd());
  if (!r.transferred || r.status != 200) {
    d.cause = StatusCause("GET", r);
    return d;
  }
  d.ok = true;
  d.lastModified = r.lastModified;
  d.size = r.bodyBytes;
  return d;
}

UrlFetchOutcome Failed(std::string cause) {
  UrlFetchOutcome o;
  o.cause = std::move(cause);
  return o;
}

UrlFetchOutcome Reported(int n, std::string param) {
  UrlFetchOutcome o;
  o.report = n;
  o.reportParam = std::move(param);
  return o;
}

UrlFetchOutcome FetchWithoutCache(port::HttpClient& client, const ParsedUrl& url) {
  auto tmp = port::TempFile::Create("", "qv", ".mdf");
  if (!tmp) return Reported(-270, port::TempDirectory());
  const Download d = GetInto(client, url.url, *tmp);
  if (!d.ok) return Failed(d.cause);  // the temporary file goes with tmp
  UrlFetchOutcome o;
  o.localFile = tmp->Keep();
  StampLastModified(o.localFile, d.lastModified);
  o.ok = true;
  return o;
}

UrlFetchOutcome FetchWithCache(port::HttpClient& client, const ParsedUrl& url, UrlCache& cache) {
  UrlCacheEntry entry;
  const CacheLookup found = cache.Lookup(url.url, entry);
  if (found == CacheLookup::kFailed) return Failed("the URL cache index could not be read");
  std::string since;
  if (found == CacheLookup::kFound) {
    struct stat st {};
    if (::stat(entry.localFile.c_str(), &st) != 0) return Failed("the cached copy cannot be inspected");
    since = FormatHttpDate(st.st_mtime);
  }
  const port::HttpResponse head = client.Head(url.url, since);
  if (!head.transferred) return Failed(StatusCause("HEAD", head));
  if (head.status == 304 && found == CacheLookup::kFound) {
    UrlFetchOutcome o;
    o.ok = true;
    o.localFile = entry.localFile;
    return o;
  }
  if (head.status != 200) return Failed(StatusCause("HEAD", head));

  // The download lands beside the copy and becomes it only when whole.
  auto partial = port::TempFile::Create(cache.dir(), ".QUpart");
  if (!partial) return Failed("no download file can be made in the URL cache directory");
  const Download d = GetInto(client, url.url, *partial);
  if (!d.ok) return Failed(d.cause);
  auto copy = port::TempFile::Create(cache.dir(), "QU", UrlExtension(url.path));
  if (!copy) return Failed("no copy can be named in the URL cache directory");
  if (std::rename(partial->path().c_str(), copy->path().c_str()) != 0) return Failed("the copy cannot be stored");
  partial->Keep();  // renamed away: nothing left to remove

  UrlCacheEntry fresh;
  fresh.url = url.url;
  fresh.localFile = copy->Keep();
  fresh.stored = static_cast<long>(std::time(nullptr));
  fresh.lastModified = StampLastModified(fresh.localFile, d.lastModified);
  fresh.size = static_cast<long>(d.size);
  if (found == CacheLookup::kFound && !cache.Remove(url.url, fresh.localFile))
    return Failed("the URL cache index could not be rewritten");
  if (!cache.Append(fresh)) return Failed("the URL cache index could not be written");
  UrlFetchOutcome o;
  o.ok = true;
  o.localFile = fresh.localFile;
  return o;
}

}  // namespace

UrlFetchSettings ReadUrlFetchSettings() {
  UrlFetchSettings s;
  s.cacheDir = ProfileGetString("URLCache", "UrlCacheDir", "", 4069);
  if (const int w = ProfileGetInt("URLCache", "UrlCacheLockWaitTime", 0); w > 0) s.lockWaitSec = w;
  if (const int t = ProfileGetInt("URLCache", "UrlFetchTimeout", 0); t > 0) s.transferTimeoutSec = t;
  if (const int m = ProfileGetInt("URLCache", "UrlMaxSize", 0); m > 0) s.maxSize = m;
  return s;
}

UrlFetchOutcome UrlClientFetch(const ParsedUrl& url, const UrlFetchSettings& settings) {
  if (url.scheme != kUrlHttp) return Reported(-268, url.url);
  port::HttpLimits limits;
  limits.transferTimeoutSec = settings.transferTimeoutSec;
  limits.maxBodyBytes = settings.maxSize;
  port::HttpClient client(kUrlUserAgent, limits);
  if (!client.ok()) return Reported(-268, url.url);
  if (settings.cacheDir.empty()) return FetchWithoutCache(client, url);
  auto cache = UrlCache::Open(settings.cacheDir, settings.lockWaitSec);
  if (!cache) return Reported(-269, settings.cacheDir);
  return FetchWithCache(client, url, *cache);
}
