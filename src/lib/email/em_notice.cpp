// The process's sink of plug-in notices.
#include "lib/email/em_notice.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<qvEmNoticeSink> g_sink{nullptr};

}  // namespace

qvEmNoticeSink qvEmSetNoticeSink(qvEmNoticeSink sink) { return g_sink.exchange(sink); }

void qvEmNotice(const qvString& text) {
  // A single load serves both the test and the call, so a sink reset to null in between cannot be
  // called as null.
  if (const qvEmNoticeSink sink = g_sink.load()) {
    sink(text);
    return;
  }
  std::fprintf(stderr, "%s\n", static_cast<const char*>(text));
}
