/*
 * Runs one HTTP exchange per call on a libcurl handle that the client makes once and reuses. Head
 * and Get both end in Perform, which sets every option afresh, runs the transfer and turns the
 * outcome into an HttpResponse. During the transfer libcurl calls OnHeader and OnBody, which share
 * one Exchange on Perform's stack: they fill the response and note why they stopped, and Perform
 * reads those notes afterwards to choose the error text.
 */
#include "port/http_client.h"

#include "port/curl_library.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace port {
namespace {

// Lives only as long as one Perform call; response points at that call's local result.
struct Exchange {
  HttpResponse* response = nullptr;
  int fd = -1;
  std::int64_t cap = 0;
  bool overCap = false;
  bool writeFailed = false;
};

std::string_view TrimHeader(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return v;
}

// Folds only A to Z, so the result does not depend on the locale.
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The size test comes first so that the colon can be looked up at name.size(). "content-length:
// 42\r\n" matches "Content-Length" and gives "42"; value is a view into line.
bool HeaderIs(std::string_view line, std::string_view name, std::string_view& value) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  if (!SameNoCase(line.substr(0, name.size()), name)) return false;
  value = TrimHeader(line.substr(name.size() + 1));
  return true;
}

// Headers of every answer on the way arrive here; a status line starts the set afresh so
// that only the final answer's fields are kept.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  std::string_view value;
  if (line.starts_with("HTTP/")) {
    ex->response->contentLength = -1;
    ex->response->lastModified.clear();
  } else if (HeaderIs(line, "Content-Length", value)) {
    std::int64_t n = -1;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The number must take up the whole value: "42" gives 42, while "42x", a negative or an
    // overflowing number counts as no length.
    ex->response->contentLength = (ec == std::errc() && p == value.data() + value.size() && n >= 0) ? n : -1;
  } else if (HeaderIs(line, "Last-Modified", value)) {
    ex->response->lastModified.assign(value);
  }
  return size * count;
}

// Returning anything but n makes libcurl end the transfer with an error.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t n = size * count;
  if (ex->fd < 0) return n;
  // Checked before writing, so a chunk that would cross the cap is dropped whole: with a cap of
  // 100 and 90 written, a chunk of 20 leaves the file at 90.
  if (ex->response->bodyBytes + static_cast<std::int64_t>(n) > ex->cap) {
    ex->overCap = true;
    return 0;  // stops the transfer
  }
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(ex->fd, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ex->writeFailed = true;
      return 0;
    }
    done += static_cast<size_t>(w);
  }
  // Counted only once the whole chunk is out; after a failed write the descriptor may hold more
  // bytes than this says.
  ex->response->bodyBytes += static_cast<std::int64_t>(n);
  return n;
}

}  // namespace

HttpClient::HttpClient(std::string userAgent, HttpLimits limits) : agent_(std::move(userAgent)), limits_(limits) {
  std::string error;
  api_ = Curl(error);
  if (api_ == nullptr) {
    loadError_ = std::move(error);
    return;
  }
  curl_ = api_->easyInit();
}

HttpClient::~HttpClient() {
  if (curl_ != nullptr) api_->easyCleanup(static_cast<CURL*>(curl_));
}

HttpResponse HttpClient::Head(std::string_view url, std::string_view ifModifiedSince) {
  return Perform(url, ifModifiedSince, -1);
}

HttpResponse HttpClient::Get(std::string_view url, int fd) { return Perform(url, {}, fd); }

HttpResponse HttpClient::Perform(std::string_view url, std::string_view ifModifiedSince, int bodyFd) {
  HttpResponse response;
  auto* c = static_cast<CURL*>(curl_);
  if (c == nullptr) {
    // An empty loadError_ here means the library was loaded but gave no handle.
    response.error = loadError_.empty() ? "libcurl could not be started" : loadError_;
    return response;
  }
  // Drops the last call's options, among them NOBODY, the header list and pointers to locals that
  // are gone; open connections stay for reuse.
  api_->easyReset(c);
  Exchange ex{&response, bodyFd, limits_.maxBodyBytes};
  const std::string u(url);
  char errorText[CURL_ERROR_SIZE] = {};
  api_->easySetopt(c, CURLOPT_URL, u.c_str());
  api_->easySetopt(c, CURLOPT_PROTOCOLS_STR, "http");
  api_->easySetopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  api_->easySetopt(c, CURLOPT_NOSIGNAL, 1L);
  api_->easySetopt(c, CURLOPT_USERAGENT, agent_.c_str());
  api_->easySetopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits_.connectTimeoutSec));
  api_->easySetopt(c, CURLOPT_TIMEOUT, static_cast<long>(limits_.transferTimeoutSec));
  api_->easySetopt(c, CURLOPT_ERRORBUFFER, errorText);
  api_->easySetopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  api_->easySetopt(c, CURLOPT_HEADERDATA, &ex);
  api_->easySetopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  api_->easySetopt(c, CURLOPT_WRITEDATA, &ex);
  if (bodyFd < 0) api_->easySetopt(c, CURLOPT_NOBODY, 1L);
  // Lets libcurl refuse a body by its announced length; OnBody's cap catches one that announced
  // none.
  if (limits_.maxBodyBytes > 0)
    api_->easySetopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBodyBytes));

  curl_slist* headers = nullptr;
  if (!ifModifiedSince.empty()) {
    const std::string h = "If-Modified-Since: " + std::string(ifModifiedSince);
    headers = api_->slistAppend(headers, h.c_str());
    api_->easySetopt(c, CURLOPT_HTTPHEADER, headers);
  }
  const CURLcode rc = api_->easyPerform(c);
  // libcurl does not copy the list, so it is freed only after the transfer.
  if (headers != nullptr) api_->slistFreeAll(headers);
  api_->easyGetinfo(c, CURLINFO_RESPONSE_CODE, &response.status);

  // The callbacks' own reasons go first, since libcurl would report either stop as a mere write
  // error.
  if (ex.overCap) {
    response.error = "the body is larger than the size limit";
  } else if (ex.writeFailed) {
    response.error = "the body could not be written";
  } else if (rc != CURLE_OK) {
    response.error = errorText[0] != '\0' ? errorText : api_->easyStrerror(rc);
    response.noConnection = rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY ||
                            rc == CURLE_COULDNT_CONNECT;
  } else if (bodyFd >= 0 && response.status == 200 && response.contentLength >= 0 &&
             response.bodyBytes != response.contentLength) {
    response.error = "the body is shorter than its Content-Length";
  } else {
    response.transferred = true;
  }
  return response;
}

}  // namespace port
