// Bytes through the normaliser's four rewrites in turn: each either rewrites or raises a
// numbered error, and the output stays readable.
#include <cstddef>
#include <cstdint>

#include "lib/core/qvexception.h"
#include "lib/formsvc/storage/base64_gzip.h"
#include "lib/formsvc/storage/xml_normalize.h"
#include "lib/platform/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvBase64GZipRead::MaxInflated(1u << 20);
  const int steps = size > 0 ? data[0] : 0;
  try {
    qvFixedMemoryStreamFile in(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
    XMLNormalize n(in, steps & 16);
    if (steps & 1) n.leftTrim();
    if (steps & 2) n.normalizeCodePage(steps & 32);
    if (steps & 4) n.leftTrimPCData();
    if (steps & 8) n.removeWhiteSpaceNodes();
    unsigned char block[4096];
    while (n.output()->Read(block, sizeof block) > 0) {
    }
  } catch (qvExFull&) {
  }
  return 0;
}
