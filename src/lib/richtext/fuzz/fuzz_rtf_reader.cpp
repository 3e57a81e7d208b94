// RTF through the reader into the writer, whose output must read again: any bytes, no
// crash, no hang, a numbered error at most.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/richtext/markup_map.h"
#include "lib/richtext/rtf_in.h"
#include "lib/richtext/rtf_out.h"
#include "lib/richtext/testing/call_sink.h"

namespace {

class Relay : public qvTextMkBase {
 public:
  void Text(const qvString& t) override { out.Text(t); }
  void Attr(const qvTextAttr& a) override { out.Attr(a); }
  void Indent() override {}
  void Para() override { out.Para(); }
  qvTextRtfOut out;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qvString source = qvTextRtfIn::TextOfBytes(reinterpret_cast<const char*>(data), size);
  // The maps' word parsing and markup tests.
  qvString word = source.Substring(0, source.Length() < 40 ? source.Length() : 40);
  const int strike = size & 1;
  const qvMarkupAttr* maps[] = {qvMarkupRtfAttr::Shared(), qvMarkupXHTMLAttr::Shared(),
                                qvMarkupQv4Attr::GetDefault(0, u"\\n.\n", u"\\n.\n", u"", strike),
                                qvMarkupQv4Attr::GetDefault(1, u"\\n.\n", u"\\n.\n", u"", strike)};
  for (const qvMarkupAttr* m : maps) {
    qvString w(word);
    m->ParseCommand(w);
    m->IsMarkup(source);
  }
  Relay relay;
  try {
    qvTextRtfIn reader(source);
    reader.Setup(&relay);
    reader.Translate();
  } catch (const qvExFull&) {
    return 0;
  }
  // What we wrote reads again without an error.
  const qvString written = relay.out.Translation();
  qvTextCallSink calls;
  qvTextRtfIn again(written);
  again.Setup(&calls);
  try {
    again.Translate();
  } catch (const qvExFull&) {
    std::abort();
  }
  return 0;
}
