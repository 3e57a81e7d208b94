#include "printagent/merge/url_refs.h"

#include <string>

#include "port/file.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/not_built.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/strutil.h"

namespace {

bool IsUrl(const char* s) {
  if (s == nullptr) return false;
  const std::string_view v(s);
  for (std::string_view scheme : {"http:", "https:", "ftp:"})
    if (v.size() >= scheme.size() && StrEqualNoCase(v.substr(0, scheme.size()), scheme)) return true;
  return false;
}

}  // namespace

OptText FetchURL(const char* /*name*/, const char* /*base*/) {
  ReportNotBuilt("Fetching URLs");
  return std::nullopt;
}

OptText ResolveFileOrURL(const char* name, const char* base) {
  if (name == nullptr) return std::nullopt;
  if (IsUrl(name) || IsUrl(base)) {
    if ((Job().SecurityLevel & kSecurityNoDataFiles) == 0) return FetchURL(name, base);
    MsgReportStr(-259, "URL support");
  }
  std::string n(name);
  if (base == nullptr || PathIsAbsolute(name)) return n;
  std::string candidate = n;
  PathPrependDir(candidate, base);
  if (PathFindLastSeparator(n) == std::string::npos) return candidate;
  if (port::FileExists(n)) return n;
  if (port::FileExists(candidate)) return candidate;
  MsgReportStr(-214, base);
  return n;
}
