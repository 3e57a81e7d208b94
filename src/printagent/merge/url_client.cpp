/*
 * Carries out one http fetch on a UrlClient handle, whose fields pass the state from step to step.
 * UrlClientSetUrl must succeed before UrlClientFetch, and UrlCacheOpen too when the cache is used.
 * The cached path looks the URL up, sends HEAD, and either reuses the copy on a 304 or downloads a
 * new one and replaces the index line; the other path downloads straight into a temporary file.
 * Both download through HttpDownloadToFile, and failures leave their cause in lastError through
 * Fail.
 */
#include "printagent/merge/url_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "port/tempfile.h"
#include "printagent/merge/http_dates.h"

namespace {

// The extension of the URL path's file name, with its dot, or nothing.
std::string UrlPathExtension(const std::string& path) {
  // Only the part behind the last slash counts: /a/form.mdf gives .mdf, while /x.d/form and
  // /a/form. give nothing. An extension with a query, as in q.cgi?x=1, is dropped whole, because
  // the result becomes part of a local file name.
  const size_t slash = path.rfind('/');
  const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos || dot + 1 == file.size()) return {};
  std::string ext = file.substr(dot);
  for (char c : ext)
    if (c == '?' || c == '#' || c == '/' || c == ' ') return {};
  return ext;
}

std::string ExchangeCause(std::string_view what, const port::HttpResponse& r) {
  if (!r.error.empty()) return std::string(what) + ": " + r.error;
  return std::string(what) + ": status " + std::to_string(r.status);
}

// The file's times become the Last-Modified date, so that the next If-Modified-Since
// names the server's own time for it.
long StampLastModified(const std::string& file, const std::string& lastModified) {
  // Without a readable date the file keeps the time it was written, and 0 is recorded as
  // lastModified.
  const auto t = ParseHttpDate(lastModified);
  if (!t) return 0;
  timespec times[2] = {{*t, 0}, {*t, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  return static_cast<long>(*t);
}

// Returns false so that a caller can fail in one statement. It leaves report alone; code that
// wants a message reported sets report and reportParam first.
bool Fail(UrlClient& h, std::string cause) {
  h.lastError = std::move(cause);
  return false;
}

bool Connected(const UrlClient& h) { return h.url && h.http != nullptr; }

bool FetchThroughCache(UrlClient& h, std::string& localFile) {
  if (!h.cache) return Fail(h, "the URL cache is not open");
  if (!HttpCheckHead(h)) return false;
  if (h.last.status == 304 && h.found == CacheLookup::kFound) {
    localFile = h.entry.localFile;
    return true;
  }
  // The download gets a name of its own, so the old copy stays in place until the new one is
  // complete.
  auto copy = port::TempFile::Create(h.cache->dir(), "QU", UrlPathExtension(h.url->path));
  if (!copy) return Fail(h, "no copy can be named in the URL cache directory");
  if (!HttpDownloadToFile(h, copy->path())) return false;
  // HttpDownloadToFile has already put lastModified and size into h.entry; the remaining fields
  // are filled here. The old lines must go before Append, because Lookup takes the first usable
  // line.
  const bool hadLine = h.found == CacheLookup::kFound;
  h.entry.url = h.url->url;
  h.entry.localFile = copy->Keep();
  h.entry.stored = static_cast<long>(std::time(nullptr));
  if (hadLine && !h.cache->Remove(h.entry.url, h.entry.localFile))
    return Fail(h, "the URL cache index could not be rewritten");
  if (!h.cache->Append(h.entry)) return Fail(h, "the URL cache index could not be written");
  localFile = h.entry.localFile;
  return true;
}

bool FetchToTemporary(UrlClient& h, std::string& localFile) {
  auto tmp = port::TempFile::Create("", "qv", ".mdf");
  if (!tmp) {
    h.report = -270;
    h.reportParam = port::TempDirectory();
    return Fail(h, "no temporary file name");
  }
  if (!HttpDownloadToFile(h, tmp->path())) return false;  // the name goes with tmp
  localFile = tmp->Keep();
  return true;
}

}  // namespace

std::unique_ptr<UrlClient> UrlClientCreate(std::string_view agent, const port::HttpLimits& limits) {
  if (agent.empty()) return nullptr;
  auto h = std::make_unique<UrlClient>();
  h->agent = agent;
  h->limits = limits;
  // The array is zeroed and gethostname is given one byte less, so the name is terminated even
  // when it fills the space.
  char host[129] = {};
  if (::gethostname(host, sizeof host - 1) == 0) h->hostName = host;
  return h;
}

bool UrlClientSetUrl(UrlClient& h, std::string_view url) {
  h.url = UrlParse(url);
  if (!h.url) return Fail(h, "the URL cannot be parsed");
  if (h.url->scheme != kUrlHttp) return Fail(h, "only http URLs are fetched");
  // The client is built from agent and limits as they stand now, so both must be set before this
  // call.
  h.http = std::make_unique<port::HttpClient>(h.agent, h.limits);
  if (!h.http->ok()) {
    h.http.reset();
    return Fail(h, "the HTTP client cannot be started");
  }
  return true;
}

bool UrlCacheOpen(UrlClient& h, std::string_view dir) {
  h.cache = UrlCache::Open(dir, h.lockWaitSec);
  return h.cache ? true : Fail(h, "the URL cache directory cannot be used");
}

bool UrlClientSetLockWait(UrlClient& h, int seconds) {
  h.lockWaitSec = seconds > 0 ? seconds : 10;
  // The cache takes its wait when opened: an open one is opened again with the new wait.
  if (h.cache) return UrlCacheOpen(h, std::string(h.cache->dir()));
  return true;
}

bool HttpSendRequest(UrlClient& h, std::string_view method, std::string_view ifModifiedSince, int bodyFd) {
  if (!Connected(h)) return Fail(h, "not connected");
  if (method == "HEAD") {
    h.last = h.http->Head(h.url->url, ifModifiedSince);
  } else if (method == "GET" && bodyFd >= 0) {
    // GET takes no ifModifiedSince, and without a descriptor for the body it is refused as an
    // unknown request.
    h.last = h.http->Get(h.url->url, bodyFd);
  } else {
    return Fail(h, "no such request: " + std::string(method));
  }
  h.headPending = false;
  // True means that an exchange took place, whatever the server answered; callers must still check
  // h.last.status.
  if (h.last.transferred) return true;
  // No connection to the URL's host: the fetch fails with its own message rather than
  // leaving the caller to open the URL's text as a file.
  if (h.last.noConnection) {
    h.report = -268;
    h.reportParam = h.url->url;
  }
  return Fail(h, ExchangeCause(method, h.last));
}

bool HttpCheckHead(UrlClient& h) {
  if (!h.cache) return Fail(h, "the URL cache is not open");
  h.found = h.cache->Lookup(h.url ? h.url->url : std::string(), h.entry);
  if (h.found == CacheLookup::kFailed) return Fail(h, "the URL cache index could not be read");
  std::string since;
  if (h.found == CacheLookup::kFound) {
    struct stat st {};
    if (::stat(h.entry.localFile.c_str(), &st) != 0) return Fail(h, "the cached copy cannot be inspected");
    // The copy's file time is the server's Last-Modified when StampLastModified could set it, so
    // it serves as the date to compare against.
    since = FormatHttpDate(st.st_mtime);
  }
  if (!HttpSendRequest(h, "HEAD", since)) return false;
  if (h.last.status == 304 && h.found == CacheLookup::kFound) return true;
  // A 304 with no copy found also ends here, as there is nothing to reuse.
  if (h.last.status != 200) return Fail(h, ExchangeCause("HEAD", h.last));
  return true;
}

bool HttpDownloadToFile(UrlClient& h, const std::string& file) {
  if (!Connected(h)) return Fail(h, "not connected");
  std::string dir = std::filesystem::path(file).parent_path().string();
  // Made in the target's own directory because rename cannot cross file systems; the target is
  // replaced in one step.
  auto partial = port::TempFile::Create(dir, ".QUpart");
  if (!partial) return Fail(h, "no download file can be made beside " + file);
  if (!HttpSendRequest(h, "GET", {}, partial->fd())) return false;
  // Checked before the rename, so that the body of an error page never takes the file's place.
  if (h.last.status != 200) return Fail(h, ExchangeCause("GET", h.last));
  if (std::rename(partial->path().c_str(), file.c_str()) != 0) return Fail(h, "the download cannot be stored");
  partial->Keep();  // renamed away: nothing left to remove
  h.entry.lastModified = StampLastModified(file, h.last.lastModified);
  h.entry.size = static_cast<long>(h.last.bodyBytes);
  return true;
}

bool UrlClientFetch(UrlClient& h, std::string_view url, bool useCache, std::string& localFile) {
  // The handle fetches only the URL it was set to, compared as exact text.
  if (!Connected(h) || h.url->url != url) return Fail(h, "not connected to " + std::string(url));
  h.headPending = true;
  return useCache ? FetchThroughCache(h, localFile) : FetchToTemporary(h, localFile);
}

bool UrlClientDisconnect(UrlClient& h) {
  h.http.reset();
  h.url.reset();
  return true;
}

bool UrlClientDestroy(std::unique_ptr<UrlClient>& h) {
  if (!h) return false;
  UrlClientDisconnect(*h);
  h.reset();
  return true;
}
