// qvW3CProtocol over libcurl, loaded when a URL is first named (port/curl_library.h). One
// easy handle per transfer: the protocol object is used by the thread it is registered
// for, and a transfer holds nothing between calls.
#include "lib/platform/w3c_protocol.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/platform/file_errors.h"
#include "lib/platform/fileid.h"
#include "port/curl_library.h"

namespace {

constexpr uint16_t kUrlPutFailed = 16648;
constexpr uint16_t kUrlGetFailed = 16649;
constexpr uint16_t kUrlNamed = 16652;
constexpr uint16_t kUrlReason = 16751;
constexpr long kConnectSeconds = 20;
constexpr long kStalledSeconds = 20;
constexpr long kMaxRedirects = 10;

struct CurlEasyDeleter {
  const port::CurlApi* api;
  void operator()(CURL* c) const { api->easyCleanup(c); }
};
struct CurlUrlDeleter {
  const port::CurlApi* api;
  void operator()(CURLU* u) const { api->urlCleanup(u); }
};
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// GetAllocdChar hands over a buffer that must go back with delete[], so the text is copied into a
// string first. A null buffer becomes an empty string.
std::string Utf8Of(const qvString& s) {
  std::unique_ptr<qvCharConverter> c(qvCharConverter::Default()->Clone(u"UTF-8"));
  char* p = s.GetAllocdChar(c.get());
  std::string out(p ? p : "");
  delete[] p;
  return out;
}

// The URL as an error may show it: without user and password.
std::string Shown(const std::string& url) {
  std::string why;
  const port::CurlApi* api = port::Curl(why);
  if (api == nullptr) return "(unreadable URL)";
  std::unique_ptr<CURLU, CurlUrlDeleter> u(api->url(), CurlUrlDeleter{api});
  // CURLU_NON_SUPPORT_SCHEME lets the parser take a scheme this libcurl cannot transfer, so an
  // error about such a URL can still show it.
  if (!u || api->urlSet(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return "(unreadable URL)";
  // Setting a part to null removes it: user:pw@host/f is shown as host/f. Text that cannot be
  // parsed is not shown at all.
  api->urlSet(u.get(), CURLUPART_USER, nullptr, 0);
  api->urlSet(u.get(), CURLUPART_PASSWORD, nullptr, 0);
  char* text = nullptr;
  if (api->urlGet(u.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return "(unreadable URL)";
  std::string out(text);
  api->free(text);
  return out;
}

// Does not return, and callers depend on that: Put uses its stream and CurlFor dereferences its
// pointer right after the check that calls this.
[[noreturn]] void Fail(uint16_t id, const std::string& url, const std::string& reason) {
  qvExFull e(id);
  e.Insert(qvExFull(qvFormat(kUrlReason) << reason.c_str()), 1);
  e.Insert(qvExFull(qvFormat(kUrlNamed) << Shown(url).c_str()), 1);
  throw e;
}

// libcurl compares the returned count with the bytes it offered. It passes size 1, so fwrite's
// item count is a byte count, and a short write, as on a full disk, ends the transfer with an
// error.
size_t ToFile(char* data, size_t size, size_t n, void* file) { return std::fwrite(data, size, n, static_cast<std::FILE*>(file)); }
// The body of an answer to an upload says nothing the status does not.
size_t Dropped(char*, size_t size, size_t n, void*) { return size * n; }
size_t FromFile(char* data, size_t size, size_t n, void* file) { return std::fread(data, size, n, static_cast<std::FILE*>(file)); }

std::string Joined(const std::vector<std::string>& schemes) {
  std::string out;
  for (const std::string& s : schemes) out += (out.empty() ? "" : ",") + s;
  return out;
}

// libcurl, or the failure id raised for the URL with the loader's reason.
const port::CurlApi& CurlFor(uint16_t id, const std::string& url) {
  std::string why;
  const port::CurlApi* api = port::Curl(why);
  if (api == nullptr) Fail(id, url, "libcurl cannot be loaded: " + why);
  return *api;
}

// The scheme in lower case, or empty when the URL cannot be read.
std::string SchemeOf(const port::CurlApi& api, const std::string& url) {
  std::unique_ptr<CURLU, CurlUrlDeleter> u(api.url(), CurlUrlDeleter{&api});
  if (!u || api.urlSet(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return {};
  char* scheme = nullptr;
  if (api.urlGet(u.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return {};
  std::string out(scheme);
  api.free(scheme);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A handle for one transfer with the limits every transfer keeps.
std::unique_ptr<CURL, CurlEasyDeleter> NewTransfer(const port::CurlApi& api, const std::string& url,
                                                   const std::vector<std::string>& schemes, char* errorText) {
  std::unique_ptr<CURL, CurlEasyDeleter> c(api.easyInit(), CurlEasyDeleter{&api});
  if (!c) return c;
  const std::string allowed = Joined(schemes);
  // libcurl copies string options, so allowed may go out of scope here. The error buffer is not
  // copied: callers must keep errorText alive as long as the handle.
  api.easySetopt(c.get(), CURLOPT_URL, url.c_str());
  api.easySetopt(c.get(), CURLOPT_ERRORBUFFER, errorText);
  // Keeps libcurl from using signals for its timeouts, which a program with several threads cannot
  // allow.
  api.easySetopt(c.get(), CURLOPT_NOSIGNAL, 1L);
  api.easySetopt(c.get(), CURLOPT_PROTOCOLS_STR, allowed.c_str());
  api.easySetopt(c.get(), CURLOPT_REDIR_PROTOCOLS_STR, allowed.c_str());
  api.easySetopt(c.get(), CURLOPT_FOLLOWLOCATION, 1L);
  api.easySetopt(c.get(), CURLOPT_MAXREDIRS, kMaxRedirects);
  api.easySetopt(c.get(), CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  // Fewer than 1 byte a second for 20 seconds ends the transfer. No limit is set on the total
  // time, so a large transfer that keeps moving may run on.
  api.easySetopt(c.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  api.easySetopt(c.get(), CURLOPT_LOW_SPEED_TIME, kStalledSeconds);
  api.easySetopt(c.get(), CURLOPT_USERAGENT, "qvW3CProtocol/1.0");
  return c;
}

// Empty when the transfer ran and answered 2xx, else why not.
std::string Outcome(const port::CurlApi& api, CURL* c, CURLcode code, const char* errorText) {
  // libcurl does not fill the buffer for every error, so an empty one falls back to the general
  // text for the code.
  if (code != CURLE_OK) return *errorText ? errorText : api.easyStrerror(code);
  long status = 0;
  api.easyGetinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // An HTTP error such as 404 still counts as a completed transfer for libcurl, so the status has
  // to be checked apart.
  if (status < 200 || status > 299) return "the server answered with status " + std::to_string(status);
  return {};
}

}  // namespace

qvW3CProtocol::qvW3CProtocol() {
  qvSetProtocolForThread(this);
}

qvW3CProtocol::qvW3CProtocol(const qvW3CProtocol& o) : qvProtocol(o), result_(o.result_), schemes_(o.schemes_) {}

qvW3CProtocol::~qvW3CProtocol() {
  // A protocol registered later on this thread stays. The entry is cleared only while it still
  // points at this object, since it would otherwise dangle.
  if (qvProtocolForThread() == this) qvSetProtocolForThread(nullptr);
}

// Replaces the whole list. Entries are compared exactly with a lower-case scheme, so "HTTP" would
// match nothing, and an empty list refuses every URL.
void qvW3CProtocol::AllowedSchemes(const std::vector<std::string>& schemes) {
  schemes_.clear();
  for (const std::string& s : schemes)
    if (s != "file" && !s.empty()) schemes_.push_back(s);
}

qvString& qvW3CProtocol::Get(const qvString& url) {
  const std::string address = Utf8Of(url);
  const port::CurlApi& api = CurlFor(kUrlGetFailed, address);
  const std::string scheme = SchemeOf(api, address);
  // Checked before the temporary file is made, so a refused URL leaves nothing to delete.
  if (scheme.empty() || std::find(schemes_.begin(), schemes_.end(), scheme) == schemes_.end())
    Fail(kUrlGetFailed, address, "URLs of scheme \"" + scheme + "\" are not fetched");

  qvFileId local;
  local.TempName(nullptr);
  const qvString name = local.UserName();
  std::string failure;
  {
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(MappedName(*local.Impl()).c_str(), "wbe"));
    if (!out) {
      failure = std::strerror(errno);
    } else {
      char errorText[CURL_ERROR_SIZE] = {};
      auto c = NewTransfer(api, address, schemes_, errorText);
      if (!c) {
        failure = "no transfer could be set up";
      } else {
        api.easySetopt(c.get(), CURLOPT_WRITEDATA, out.get());
        api.easySetopt(c.get(), CURLOPT_WRITEFUNCTION, &ToFile);
        failure = Outcome(api, c.get(), api.easyPerform(c.get()), errorText);
      }
      // The last bytes may still sit in the stream's buffer. Without this flush a full disk could
      // show up first in fclose, whose result is dropped, and a cut file would pass as a success.
      if (failure.empty() && std::fflush(out.get()) != 0) failure = std::strerror(errno);
    }
  }
  if (!failure.empty()) {
    local.SafeDelete(1);
    Fail(kUrlGetFailed, address, failure);
  }
  // The caller gets a reference to this member, which the next successful Get overwrites, so it
  // must copy the path if it needs it longer.
  result_ = name;
  return result_;
}

void qvW3CProtocol::Put(const qvString& localPath, const qvString& url) {
  const std::string address = Utf8Of(url);
  const port::CurlApi& api = CurlFor(kUrlPutFailed, address);
  const std::string scheme = SchemeOf(api, address);
  if (scheme.empty() || std::find(schemes_.begin(), schemes_.end(), scheme) == schemes_.end())
    Fail(kUrlPutFailed, address, "URLs of scheme \"" + scheme + "\" are not sent to");
  const qvFileId source(localPath);
  std::unique_ptr<std::FILE, FileCloser> in(std::fopen(MappedName(*source.Impl()).c_str(), "rbe"));
  struct stat st {};
  if (!in || ::fstat(::fileno(in.get()), &st) != 0) Fail(kUrlPutFailed, address, std::strerror(errno));
  char errorText[CURL_ERROR_SIZE] = {};
  auto c = NewTransfer(api, address, schemes_, errorText);
  if (!c) Fail(kUrlPutFailed, address, "no transfer could be set up");
  api.easySetopt(c.get(), CURLOPT_UPLOAD, 1L);
  api.easySetopt(c.get(), CURLOPT_READDATA, in.get());
  api.easySetopt(c.get(), CURLOPT_READFUNCTION, &FromFile);
  api.easySetopt(c.get(), CURLOPT_WRITEFUNCTION, &Dropped);
  // The size becomes the announced body length. The option is read through variable arguments, so
  // the value must have exactly the type curl_off_t.
  api.easySetopt(c.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
  const std::string failure = Outcome(api, c.get(), api.easyPerform(c.get()), errorText);
  if (!failure.empty()) Fail(kUrlPutFailed, address, failure);
}
