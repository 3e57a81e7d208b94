// qvtext_convert FROM TO [FILE]: reads FILE (or standard input) as FROM and writes standard
// output as TO. FROM: rtf. TO: rtf; calls (a line per sink call, testing/call_sink.h);
// text (the runs, an LF per paragraph mark). Exit 1 with the error's text on standard
// error when reading fails, 2 for wrong arguments. Not installed; for tests and by hand.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/richtext/rtf_in.h"
#include "lib/richtext/rtf_out.h"
#include "lib/richtext/testing/call_sink.h"

namespace {

// Plays the reader's calls into the RTF writer.
class RtfSink : public qvTextMkBase {
 public:
  void Text(const qvString& t) override { out.Text(t); }
  void Attr(const qvTextAttr& a) override { out.Attr(a); }
  void Indent() override { out.Indent(); }
  void Para() override { out.Para(); }
  qvTextRtfOut out;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || std::strcmp(argv[1], "rtf") != 0 ||
      (std::strcmp(argv[2], "rtf") != 0 && std::strcmp(argv[2], "calls") != 0 && std::strcmp(argv[2], "text") != 0)) {
    std::fprintf(stderr, "usage: qvtext_convert rtf rtf|calls|text [FILE]\n");
    return 2;
  }
  std::string bytes;
  if (argc == 4) {
    std::ifstream in(argv[3], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "qvtext_convert: cannot read %s\n", argv[3]);
      return 1;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  const qvString source = TextFromBytes(bytes);
  const std::string to = argv[2];
  try {
    qvTextRtfIn reader(source);
    if (to == "rtf") {
      RtfSink sink;
      reader.Setup(&sink);
      reader.Translate();
      std::fputs(TextUtf8(sink.out.Translation()).c_str(), stdout);
    } else {
      qvTextCallSink sink;
      reader.Setup(&sink);
      reader.Translate();
      const std::string out = to == "calls" ? sink.Calls() : sink.PlainText();
      std::fwrite(out.data(), 1, out.size(), stdout);
    }
  } catch (const qvExFull& e) {
    qvString text;
    text.LoadResource(e.FirstResId());
    std::fprintf(stderr, "qvtext_convert: %u %s\n", e.FirstResId(), TextUtf8(text).c_str());
    return 1;
  }
  return 0;
}
