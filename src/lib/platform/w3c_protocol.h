// qvW3CProtocol: files named by http and https URLs, through libcurl. Get downloads the
// resource into a new temporary file; Put uploads a local file with HTTP PUT.
//
//   a transfer succeeds    only with a 2xx status
//   schemes                those of the allow-list (http and https unless the program sets
//                          others); redirects only to those; file URLs never come here
//   time limits            20 s to connect, 20 s without progress
//   errors                 16649 (Get), 16648 (Put), the reason and the URL without its
//                          user and password
//
// A program registers a protocol only when its configuration asks for URL access: the
// object registers itself for the thread that makes it.
#pragma once

#include <string>
#include <vector>

#include "lib/platform/protocol.h"

class qvW3CProtocol : public qvProtocol {
 public:
  // Registers this protocol for the calling thread.
  qvW3CProtocol();
  // The result only; the copy registers nothing.
  qvW3CProtocol(const qvW3CProtocol& o);
  qvW3CProtocol& operator=(const qvW3CProtocol&) = delete;
  // The calling thread is left without a protocol.
  ~qvW3CProtocol() override;

  // The path of a new temporary file holding the resource; it is deleted when the load
  // fails.
  qvString& Get(const qvString& url) override;
  void Put(const qvString& localPath, const qvString& url) override;

  // Lower-case scheme names, e.g. {"http", "https"}; "file" is never taken.
  void AllowedSchemes(const std::vector<std::string>& schemes);
  const std::vector<std::string>& AllowedSchemes() const { return schemes_; }

 private:
  qvString result_;
  std::vector<std::string> schemes_{"http", "https"};
};
