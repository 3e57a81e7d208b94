// A small HTTP client over libcurl for fetching named resources: one request per call,
// plain http only, no redirects followed, bounded in time and size. The caller owns the
// descriptor a body is written to; nothing here names or removes files. libcurl is loaded
// when the first client is made (port/curl_library.h); a client that could not load it is
// not ok() and each request fails with the loader's reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace port {

struct CurlApi;

struct HttpLimits {
  int connectTimeoutSec = 10;
  int transferTimeoutSec = 60;
  std::int64_t maxBodyBytes = 256LL * 1024 * 1024;
};

struct HttpResponse {
  bool transferred = false;     // the exchange completed (any status)
  long status = 0;              // 0 when no answer was had
  std::int64_t contentLength = -1;  // -1 when the answer named none
  std::string lastModified;     // the Last-Modified text, empty when absent
  std::int64_t bodyBytes = 0;   // body bytes written (GET)
  std::string error;            // why the exchange failed, for the trace
  bool noConnection = false;    // the host was not found or did not take the connection
};

class HttpClient {
 public:
  HttpClient(std::string userAgent, HttpLimits limits);
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  ~HttpClient();

  // False when libcurl could not be started.
  bool ok() const { return curl_ != nullptr; }

  // HEAD; ifModifiedSince is sent as it stands when not empty.
  HttpResponse Head(std::string_view url, std::string_view ifModifiedSince);
  // GET with the (decoded) body written to fd. A body shorter than its Content-Length, or
  // one over the size limit, is a failed exchange.
  HttpResponse Get(std::string_view url, int fd);

 private:
  HttpResponse Perform(std::string_view url, std::string_view ifModifiedSince, int bodyFd);
  std::string agent_;
  HttpLimits limits_;
  const CurlApi* api_ = nullptr;
  std::string loadError_;  // why libcurl could not be loaded
  void* curl_ = nullptr;
};

}  // namespace port
