// One fetch of an http URL into a local file: through the shared URL cache (HEAD with
// If-Modified-Since; GET only when the copy is missing or changed) or, without it, into a
// temporary file. A download becomes a file only when it arrived whole.
#pragma once

#include <cstdint>
#include <string>

#include "printagent/merge/url_refs.h"

struct UrlFetchSettings {
  std::string cacheDir;            // [URLCache] UrlCacheDir; empty: no cache
  int lockWaitSec = 10;            // UrlCacheLockWaitTime
  int transferTimeoutSec = 60;     // UrlFetchTimeout
  std::int64_t maxSize = 256LL * 1024 * 1024;  // UrlMaxSize, bytes
};

UrlFetchSettings ReadUrlFetchSettings();

struct UrlFetchOutcome {
  bool ok = false;
  std::string localFile;
  std::string cause;        // why a fetch failed, for the trace
  int report = 0;           // a message to report instead (-268, -269, -270)
  std::string reportParam;
};

UrlFetchOutcome UrlClientFetch(const ParsedUrl& url, const UrlFetchSettings& settings);
