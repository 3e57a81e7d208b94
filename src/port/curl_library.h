// libcurl, loaded when a URL is first fetched (port/shared_library.h): libcurl brings in
// some thirty libraries of its own (TLS, Kerberos, LDAP, SSH, IDN ...), which a program
// that fetches nothing should not have to load and relocate at every start.
//
// The table holds the few functions the URL fetchers call; the header types and option
// constants still come from curl/curl.h, so only code that includes that header includes
// this one.
#pragma once

#include <curl/curl.h>

#include <string>

namespace port {

struct CurlApi {
  decltype(&curl_global_init) globalInit;
  decltype(&curl_easy_init) easyInit;
  decltype(&curl_easy_cleanup) easyCleanup;
  decltype(&curl_easy_reset) easyReset;
  decltype(&curl_easy_setopt) easySetopt;
  decltype(&curl_easy_perform) easyPerform;
  decltype(&curl_easy_getinfo) easyGetinfo;
  decltype(&curl_easy_strerror) easyStrerror;
  decltype(&curl_slist_append) slistAppend;
  decltype(&curl_slist_free_all) slistFreeAll;
  decltype(&curl_url) url;
  decltype(&curl_url_cleanup) urlCleanup;
  decltype(&curl_url_set) urlSet;
  decltype(&curl_url_get) urlGet;
  decltype(&curl_free) free;
};

// The loaded library with curl_global_init done once, or nullptr with the loader's text
// in error.
const CurlApi* Curl(std::string& error);

}  // namespace port
