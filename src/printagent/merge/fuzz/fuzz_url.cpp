// URLs, URL cache index lines and HTTP dates come from outside (data, forms, a shared
// index file, servers): any bytes must parse or be refused without a crash, and whatever
// parses must read back as it was written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "printagent/merge/http_dates.h"
#include "printagent/merge/url_cache.h"
#include "printagent/merge/url_refs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto url = UrlParse(text)) {
    if (url->path.empty() || url->path[0] != '/' || url->host.empty() || url->host.size() >= 129) std::abort();
  }
  if (const auto t = ParseHttpDate(text)) {
    if (ParseHttpDate(FormatHttpDate(*t)) != t) std::abort();
  }
  if (const auto e = ParseIndexLine(text)) {
    const auto again = ParseIndexLine(FormatIndexLine(*e));
    if (!again || again->url != e->url || again->localFile != e->localFile || again->stored != e->stored ||
        again->lastModified != e->lastModified || again->size != e->size)
      std::abort();
  }
  return 0;
}
