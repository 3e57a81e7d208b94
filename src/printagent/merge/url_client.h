// The URL client handle of one fetch and its operations: connect to an http URL, check a
// cached copy with HEAD, download a body into a file, and the fetch that ties them to the
// URL cache. The handle owns its libcurl client and its cache; every operation answers
// true on success and leaves the cause of a failure in lastError.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "port/http_client.h"
#include "printagent/merge/url_cache.h"
#include "printagent/merge/url_refs.h"

struct UrlClient {
  std::string agent;
  std::string hostName;  // this machine's name, at most 128 characters
  port::HttpLimits limits;
  std::optional<ParsedUrl> url;
  std::unique_ptr<port::HttpClient> http;  // set while connected
  bool headPending = false;
  std::optional<UrlCache> cache;
  int lockWaitSec = 10;
  UrlCacheEntry entry;  // the URL's index line, when it had one
  CacheLookup found = CacheLookup::kNotFound;
  port::HttpResponse last;  // the last answer
  std::string lastError;
  int report = 0;  // a message the caller reports instead of the cause (-268, -270)
  std::string reportParam;
};

// Nothing for an empty agent.
std::unique_ptr<UrlClient> UrlClientCreate(std::string_view agent, const port::HttpLimits& limits = {});
// Parses the URL and readies the client for it; http only.
bool UrlClientSetUrl(UrlClient& h, std::string_view url);
// Opens (making it when absent) the cache directory.
bool UrlCacheOpen(UrlClient& h, std::string_view dir);
bool UrlClientSetLockWait(UrlClient& h, int seconds);
// With useCache: HEAD with If-Modified-Since for a cached copy, which a 304 reuses; else a
// download into a new copy that replaces the URL's old line. Without: a download into a
// temporary file of the job.
bool UrlClientFetch(UrlClient& h, std::string_view url, bool useCache, std::string& localFile);
bool UrlClientDisconnect(UrlClient& h);
bool UrlClientDestroy(std::unique_ptr<UrlClient>& h);

// One exchange: "HEAD" (the answer's head kept in h.last) or "GET" with the body written
// to bodyFd. An empty ifModifiedSince sends none.
bool HttpSendRequest(UrlClient& h, std::string_view method, std::string_view ifModifiedSince, int bodyFd = -1);
// Looks the URL up in the cache and sends HEAD, with If-Modified-Since for a copy found.
// 304 and 200 pass (h.last.status tells which); any other answer fails.
bool HttpCheckHead(UrlClient& h);
// GET into a file beside `file` that replaces it only when the body arrived whole; the
// file's times become the Last-Modified date, which with the size goes into h.entry.
bool HttpDownloadToFile(UrlClient& h, const std::string& file);
