// File names and URL references: turns a name from the data, the options or a form into
// a local file name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "printagent/merge/options.h"

// A plain name is joined to the base directory (when given and the name is not
// absolute); a name with a directory part is used as it is when that file exists, else
// the joined name when it exists, else it is reported (-214) and used as given. A URL
// (http:, https:, ftp:, or any name under such a base) is fetched; while SecurityLevel
// forbids URL support it is refused (-259 "URL support") and never looked for on the
// local file system. None after a reported error.
OptText ResolveFileOrURL(const char* name, const char* base);
// True for a name that begins with http:, https: or ftp: (any case).
bool IsUrlName(const char* name);
// Downloads a URL (or base joined with name) into a local file, through the URL cache
// when [URLCache] UrlCacheDir names one, else into a temporary file of the job. A failed
// download gives the URL text back (its cause goes to the trace); none after a reported
// error.
OptText FetchURL(const char* name, const char* base);

inline constexpr int kUrlHttp = 2;
inline constexpr int kUrlHttps = 3;
inline constexpr int kUrlFtp = 4;

struct ParsedUrl {
  std::string url;
  int scheme = 0;
  int port = 0;  // 0: the scheme's default
  std::string host;
  std::string user;      // ftp user:password@host
  std::string password;
  std::string path;      // from the '/' after the host
};

// Nothing for a URL of fewer than 10 characters, one with a byte below 0x20, another
// scheme than http or ftp, no path after the host, a host of 129 characters or more, or
// a bad port.
std::optional<ParsedUrl> UrlParse(std::string_view url);

// True when path is a local copy this job fetched (such copies are read wherever the
// cache or the temporary directory lies).
bool IsFetchedCopy(std::string_view path);
