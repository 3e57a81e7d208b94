// Random bytes as a stylesheet over a fixed input: every run either gives a result or
// 30408, never a crash, a hang or a file touched.
#include <cstddef>
#include <cstdint>

#include "lib/core/qvexception.h"
#include "lib/dom/qvdom.h"
#include "lib/platform/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char kInput[] = "<r a='1'><i n='2'>x</i><i n='1'>y<![CDATA[z]]></i><!--c--></r>";
  try {
    qvFixedMemoryStreamFile sheet(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
    qvXSLTranslator translator(sheet, qvString());
    qvFixedMemoryStreamFile in(kInput);
    qvMemoryStreamFile out;
    translator.process(in, out);
  } catch (const qvExFull& e) {
    if (e.FirstResId() != 30408) __builtin_trap();
  }
  return 0;
}
