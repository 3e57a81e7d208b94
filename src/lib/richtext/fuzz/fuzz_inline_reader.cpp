// Any text through the in-line command reader into a recording sink: no crash, no hang,
// no error (every text is readable, unknown commands are dropped).
#include <cstddef>
#include <cstdint>

#include "lib/richtext/inline_in.h"
#include "lib/richtext/testing/call_sink.h"
#include "lib/richtext/xhtml_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qvString text = qvTextFromUtf8(reinterpret_cast<const char*>(data), size);
  qvTextQvIn reader(text);
  qvTextCallSink calls;
  reader.Setup(&calls);
  reader.Translate();
  return 0;
}
