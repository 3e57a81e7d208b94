#include "port/http_client.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <mutex>

namespace port {
namespace {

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

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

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
    ex->response->contentLength = (ec == std::errc() && p == value.data() + value.size() && n >= 0) ? n : -1;
  } else if (HeaderIs(line, "Last-Modified", value)) {
    ex->response->lastModified.assign(value);
  }
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t n = size * count;
  if (ex->fd < 0) return n;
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
  ex->response->bodyBytes += static_cast<std::int64_t>(n);
  return n;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpClient::HttpClient(std::string userAgent, HttpLimits limits) : agent_(std::move(userAgent)), limits_(limits) {
  GlobalInit();
  curl_ = curl_easy_init();
}

HttpClient::~HttpClient() {
  if (curl_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

HttpResponse HttpClient::Head(std::string_view url, std::string_view ifModifiedSince) {
  return Perform(url, ifModifiedSince, -1);
}

HttpResponse HttpClient::Get(std::string_view url, int fd) { return Perform(url, {}, fd); }

HttpResponse HttpClient::Perform(std::string_view url, std::string_view ifModifiedSince, int bodyFd) {
  HttpResponse response;
  auto* c = static_cast<CURL*>(curl_);
  if (c == nullptr) {
    response.error = "libcurl could not be started";
    return response;
  }
  curl_easy_reset(c);
  Exchange ex{&response, bodyFd, limits_.maxBodyBytes};
  const std::string u(url);
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, u.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent_.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits_.connectTimeoutSec));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(limits_.transferTimeoutSec));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &ex);
  if (bodyFd < 0) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  if (limits_.maxBodyBytes > 0)
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBodyBytes));

  curl_slist* headers = nullptr;
  if (!ifModifiedSince.empty()) {
    const std::string h = "If-Modified-Since: " + std::string(ifModifiedSince);
    headers = curl_slist_append(headers, h.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  }
  const CURLcode rc = curl_easy_perform(c);
  if (headers != nullptr) curl_slist_free_all(headers);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);

  if (ex.overCap) {
    response.error = "the body is larger than the size limit";
  } else if (ex.writeFailed) {
    response.error = "the body could not be written";
  } else if (rc != CURLE_OK) {
    response.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(rc);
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
