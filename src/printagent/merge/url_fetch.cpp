/*
 * Runs a UrlClient through its whole life for one fetch and turns its result into a
 * UrlFetchOutcome. On failure the outcome holds either a message number to report or a cause for
 * the trace.
 */
#include "printagent/merge/url_fetch.h"

#include "printagent/merge/url_client.h"
#include "runtime/profile.h"

namespace {

constexpr const char* kUrlUserAgent = "Orvex Orbanel Voradi Rozazi Print Agent v1.0";

UrlFetchOutcome Reported(int n, std::string param) {
  UrlFetchOutcome o;
  o.report = n;
  o.reportParam = std::move(param);
  return o;
}

}  // namespace

UrlFetchSettings ReadUrlFetchSettings() {
  UrlFetchSettings s;
  s.cacheDir = ProfileGetString("URLCache", "UrlCacheDir", "", 4069);
  // Values of zero or below leave the default from UrlFetchSettings in force.
  if (const int w = ProfileGetInt("URLCache", "UrlCacheLockWaitTime", 0); w > 0) s.lockWaitSec = w;
  if (const int t = ProfileGetInt("URLCache", "UrlFetchTimeout", 0); t > 0) s.transferTimeoutSec = t;
  if (const int m = ProfileGetInt("URLCache", "UrlMaxSize", 0); m > 0) s.maxSize = m;
  return s;
}

UrlFetchOutcome UrlClientFetch(const ParsedUrl& url, const UrlFetchSettings& settings) {
  port::HttpLimits limits;
  limits.transferTimeoutSec = settings.transferTimeoutSec;
  limits.maxBodyBytes = settings.maxSize;
  auto client = UrlClientCreate(kUrlUserAgent, limits);
  // An ftp URL passes UrlParse but is refused by UrlClientSetUrl, so it ends here with -268.
  if (!client || !UrlClientSetUrl(*client, url.url)) return Reported(-268, url.url);
  const bool useCache = !settings.cacheDir.empty();
  if (useCache) {
    if (!UrlCacheOpen(*client, settings.cacheDir)) return Reported(-269, settings.cacheDir);
    UrlClientSetLockWait(*client, settings.lockWaitSec);
  }
  UrlFetchOutcome o;
  // Calls the four-argument overload from url_client.h, not this function again.
  o.ok = UrlClientFetch(*client, url.url, useCache, o.localFile);
  if (!o.ok) {
    o.localFile.clear();
    if (client->report != 0) return Reported(client->report, client->reportParam);
    o.cause = client->lastError;
  }
  UrlClientDisconnect(*client);
  UrlClientDestroy(client);
  return o;
}
