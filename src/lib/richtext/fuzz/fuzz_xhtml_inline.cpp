// XHTML through both passes into the in-line command writer, whose output must read again
// through the in-line command reader: any bytes, no crash, no hang, at most the reader's
// errors (not well-formed, nested too deep). The first byte picks the settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lib/core/qvexception.h"
#include "lib/richtext/inline_in.h"
#include "lib/richtext/testing/call_sink.h"
#include "lib/richtext/xhtml_inline.h"
#include "lib/richtext/xhtml_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned pick = data[0];
  qvTextInlineSettings s;
  s.paragraphFormatting = pick & 1;
  s.strike = (pick >> 1) & 1;
  s.scopes = (pick >> 2) & 1;
  s.paragraph = s.line = qvString(u"\\n.\n");
  s.spacing = (pick >> 3) & 1 ? qvString(u"\\nop%s.") : qvString(u"");
  const qvString source = qvTextFromUtf8(reinterpret_cast<const char*>(data) + 1, size - 1);
  qvTextInlineResult r;
  try {
    r = qvTextXHTMLToInline(source, s);
  } catch (const qvExFull& e) {
    if (e.FirstResId() != qvTextMsg::kNotWellFormed && e.FirstResId() != qvTextMsg::kNestingTooDeep) std::abort();
    return 0;
  }
  qvTextQvIn again(r.text);
  qvTextCallSink calls;
  again.Setup(&calls);
  again.Translate();  // never raises: an exception ends the run as a crash
  return 0;
}
