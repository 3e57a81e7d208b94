/*
 * Loads libcurl at run time and hands out its functions as a table of pointers. Curl() loads and
 * binds on demand, initialises the library once, and returns the table, or null with the reason in
 * error.
 */
#include "port/curl_library.h"

#include <mutex>

#include "port/shared_library.h"

namespace port {
namespace {

// The && chain stops at the first symbol that is missing, so error speaks of that one and the
// table counts as bound only when complete.
bool BindCurl(const SharedLibrary& lib, CurlApi& api, std::string& error) {
  return lib.Bind(api.globalInit, "curl_global_init", error) && lib.Bind(api.easyInit, "curl_easy_init", error) &&
         lib.Bind(api.easyCleanup, "curl_easy_cleanup", error) && lib.Bind(api.easyReset, "curl_easy_reset", error) &&
         lib.Bind(api.easySetopt, "curl_easy_setopt", error) &&
         lib.Bind(api.easyPerform, "curl_easy_perform", error) &&
         lib.Bind(api.easyGetinfo, "curl_easy_getinfo", error) &&
         lib.Bind(api.easyStrerror, "curl_easy_strerror", error) &&
         lib.Bind(api.slistAppend, "curl_slist_append", error) &&
         lib.Bind(api.slistFreeAll, "curl_slist_free_all", error) && lib.Bind(api.url, "curl_url", error) &&
         lib.Bind(api.urlCleanup, "curl_url_cleanup", error) && lib.Bind(api.urlSet, "curl_url_set", error) &&
         lib.Bind(api.urlGet, "curl_url_get", error) && lib.Bind(api.free, "curl_free", error);
}

}  // namespace

const CurlApi* Curl(std::string& error) {
  // Never unloaded: handles made through it may live until the process ends.
  static auto* library = new LazyLibrary<CurlApi>({QV_CURL_SONAME}, BindCurl);
  // Checked before the once flag is touched, so a failed load does not use up the initialisation.
  const CurlApi* api = library->Get(error);
  if (api == nullptr) return nullptr;
  static std::once_flag once;
  // Threads arriving together wait here until curl_global_init has returned, so none gets the
  // table earlier.
  std::call_once(once, [api] { api->globalInit(CURL_GLOBAL_DEFAULT); });
  return api;
}

}  // namespace port
