// Any bytes as a filter list, a name from mail and a sender pattern list (split at the
// first two line feeds): every match names the list's directory or the path, and a name
// from mail is always a bare, visible, usable file name that leaves room for a clash's
// suffix, or refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mail/emsrvr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t a = input.find('\n');
  const size_t b = a == std::string::npos ? std::string::npos : input.find('\n', a + 1);
  const std::string list = input.substr(0, a);
  const std::string name = a == std::string::npos ? "" : input.substr(a + 1, b == std::string::npos ? b : b - a - 1);
  const std::string senders = b == std::string::npos ? "" : input.substr(b + 1);
  const auto filters = QvEmSrvrParseFilters(list);
  for (const qvSrFilter& f : filters)
    if (f.pattern.find(';') != std::string::npos) std::abort();
  if (const auto dir = QvEmSrvrMatch(filters, name, "/path")) {
    bool known = *dir == "/path";
    for (const qvSrFilter& f : filters) known = known || f.directory == *dir;
    if (!known) std::abort();
  }
  if (const auto safe = QvEmSrvrSafeName(name)) {
    if (safe->empty() || *safe == "." || *safe == ".." || safe->find_first_of("/\\") != std::string::npos) std::abort();
    // Visible, and short enough for a clash's suffix.
    if ((*safe)[0] == '.' || safe->size() > kSrMaxName) std::abort();
    for (unsigned char c : *safe)
      if (c < 0x20 || c == 0x7F) std::abort();
  }
  QvEmSrvrSenderAllowed(name, senders);
  return 0;
}
