/*
 * Resolves names to local files and sends URLs through a fetch. ResolveFileOrURL separates file
 * names from URLs and checks SecurityLevel; FetchURL then joins the base, looks for an earlier
 * fetch in this job, parses the URL, checks the configured prefixes and downloads. Successful
 * fetches are recorded in Job().fetchedFiles, which later calls and IsFetchedCopy read.
 */
#include "printagent/merge/url_refs.h"

#include <sys/stat.h>

#include <charconv>
#include <string>

#include "port/file.h"
#include "port/tempfile.h"
#include "printagent/merge/engine_utils.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/url_fetch.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace {

bool StartsNoCase(std::string_view v, std::string_view prefix) {
  return v.size() >= prefix.size() && StrEqualNoCase(v.substr(0, prefix.size()), prefix);
}

// Accepts https although UrlParse refuses it: such a name then reaches FetchURL and is reported
// with -267 instead of being tried as a local file.
bool IsUrl(const char* s) {
  if (s == nullptr) return false;
  const std::string_view v(s);
  for (std::string_view scheme : {"http:", "https:", "ftp:"})
    if (StartsNoCase(v, scheme)) return true;
  return false;
}

// [URLCache] UrlPrefixes, ';'-separated: when set, the only URLs data may name.
bool UrlPrefixAllowed(std::string_view url) {
  const std::string list = ProfileGetString("URLCache", "UrlPrefixes", "", 4096);
  if (list.empty()) return true;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string_view prefix = std::string_view(list).substr(start, end - start);
    while (!prefix.empty() && prefix.front() == ' ') prefix.remove_prefix(1);
    while (!prefix.empty() && prefix.back() == ' ') prefix.remove_suffix(1);
    // Blank entries, as from a closing ';', are skipped because an empty prefix would match every
    // URL. A list of nothing but blanks and semicolons therefore allows none.
    if (!prefix.empty() && StartsNoCase(url, prefix)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool IsUrlName(const char* name) { return IsUrl(name); }

std::optional<ParsedUrl> UrlParse(std::string_view url) {
  if (url.size() < 10) return std::nullopt;
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  ParsedUrl p;
  p.url.assign(url);
  if (StartsNoCase(url, "http:"))
    p.scheme = kUrlHttp;
  else if (StartsNoCase(url, "ftp:"))
    p.scheme = kUrlFtp;
  else
    return std::nullopt;  // https among the refused
  const size_t slash = url.find('/');
  if (slash == std::string_view::npos || slash + 1 >= url.size() || url[slash + 1] != '/') return std::nullopt;
  const size_t hostStart = slash + 2;
  const size_t pathStart = url.find('/', hostStart);
  if (pathStart == std::string_view::npos) return std::nullopt;
  std::string_view host = url.substr(hostStart, pathStart - hostStart);
  p.path.assign(url.substr(pathStart));
  if (p.scheme == kUrlHttp) {
    if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
      const std::string_view digits = host.substr(colon + 1);
      int port = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
      // The digits must fill the rest of the host part, so an empty port, 80x and 70000 are all
      // refused.
      if (ec != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535) return std::nullopt;
      p.port = port;
      host = host.substr(0, colon);
    }
  } else if (host.find(':') != std::string_view::npos) {
    // The last '@' ends the login and the first ':' ends the user, so a password may hold both:
    // u:p@q@host gives user u and password p@q. A colon without a login is refused.
    const size_t at = host.rfind('@');
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view login = host.substr(0, at);
    const size_t colon = login.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    p.user.assign(login.substr(0, colon));
    p.password.assign(login.substr(colon + 1));
    host = host.substr(at + 1);
  }
  // Measured after the port or login has been cut off, so only the host name itself counts.
  if (host.empty() || host.size() >= 129) return std::nullopt;
  p.host.assign(host);
  return p;
}

bool IsFetchedCopy(std::string_view path) {
  for (const std::string& f : Job().fetchedFiles.files)
    if (f == path) return true;
  return false;
}

OptText FetchURL(const char* name, const char* base) {
  if (name == nullptr) return std::nullopt;
  std::string url(name);
  if (!IsUrl(name) && base != nullptr) PathPrependDir(url, base);
  // Done before the search and the parse, so that both spellings of a slash lead to the same
  // entry.
  for (char& c : url)
    if (c == '\\') c = '/';

  // A repeated URL gets its first copy back without a new request or prefix check; only URLs that
  // passed the check and were fetched are in the list.
  LocalCopies& fetched = Job().fetchedFiles;
  for (size_t i = 0; i < fetched.names.size(); ++i)
    if (StrEqualNoCase(fetched.names[i], url)) return fetched.files[i];

  const auto parsed = UrlParse(url);
  if (!parsed) {
    MsgReportStr(-267, url.c_str());
    return std::nullopt;
  }
  if (!UrlPrefixAllowed(url)) {
    MsgReportStr(-430, url.c_str());
    return std::nullopt;
  }
  UrlFetchSettings settings = ReadUrlFetchSettings();
  UrlFetchOutcome out = UrlClientFetch(*parsed, settings);
  if (out.report != 0) {
    MsgReportStr(out.report, out.reportParam.c_str());
    return std::nullopt;
  }
  // Here the failure has no message of its own, so the caller gets the URL text and only the trace
  // shows the cause.
  if (!out.ok) {
    TraceWrite(("URL " + url + " not fetched: " + out.cause + "\n").c_str());
    return url;
  }
  // names and files run in parallel: names[i] was fetched into files[i], so both must grow
  // together. The keep flag covers the whole list, not one copy.
  fetched.names.push_back(url);
  fetched.files.push_back(out.localFile);
  if (!settings.cacheDir.empty()) fetched.keep = true;
  return out.localFile;
}

OptText ResolveFileOrURL(const char* name, const char* base) {
  if (name == nullptr) return std::nullopt;
  if (IsUrl(name) || IsUrl(base)) {
    if ((Job().SecurityLevel & kSecurityNoDataFiles) == 0) return FetchURL(name, base);
    MsgReportStr(-259, "URL support");
    return std::nullopt;
  }
  std::string n(name);
  if (base == nullptr || PathIsAbsolute(name)) return n;
  std::string candidate = n;
  PathPrependDir(candidate, base);
  // A plain name is joined without asking whether the file exists, so a file of that name in the
  // current directory is not considered.
  if (PathFindLastSeparator(n) == std::string::npos) return candidate;
  if (port::FileExists(n)) return n;
  if (port::FileExists(candidate)) return candidate;
  // The message does not stop the caller, which still receives the name as given.
  MsgReportStr(-214, base);
  return n;
}
