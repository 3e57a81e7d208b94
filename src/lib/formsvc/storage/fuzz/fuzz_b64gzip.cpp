// Bytes read as base64+gzip text: every input decodes or raises a numbered error.
#include <cstddef>
#include <cstdint>

#include "lib/core/qvexception.h"
#include "lib/formsvc/storage/base64_gzip.h"
#include "lib/platform/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvBase64GZipRead::MaxInflated(1u << 20);
  try {
    qvFixedMemoryStreamFile in(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
    in.PushTransformer(qvBase64GZipRead());
    unsigned char block[4096];
    while (in.Read(block, sizeof block) > 0) {
    }
    in.Position(qvFilePosition());
    in.Read(block, sizeof block);
  } catch (qvExFull&) {
  }
  return 0;
}
