// qvtext_convert FROM TO [OPTIONS] [FILE]: reads FILE (or standard input) as FROM and writes
// standard output as TO. Not installed; for tests and by hand.
//   FROM: rtf; xhtml (UTF-8); itc (the in-line text commands, UTF-8).
//   TO:   rtf; calls (a line per sink call, testing/call_sink.h); text (the runs, an LF per
//         paragraph mark); plain (the plain-text sink: two LFs per paragraph mark); itc.
//   --stream: FROM is read through a position into a text stream, the stream is archived
//   into a memory stream and read back, and the copy is played into TO's writer (text and
//   plain: the stream's plain text). Exit 1 when the copy differs: in its text, its items,
//   or its own record (the record keeps no encoding or strike-out, so the streams
//   themselves compare unequal whenever the markup set those).
//   xhtml itc runs the XML data import's two passes with these settings: --enhanced
//   (paragraph formatting), --strike, --scopes, --para=TEXT, --line=TEXT, --spacing=TEXT
//   (C escapes \n \t \\ in TEXT; the import's defaults otherwise); --measure writes the tab
//   text and the alignment suffix, a line each, instead of the commands.
// Exit 1 with the error's number and text on standard error when reading fails, 2 for
// wrong arguments. What an RTF reader left out (18464) and code pages it could not decode
// (18465) are named on standard error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/platform/memory_stream.h"
#include "lib/richtext/inline_in.h"
#include "lib/richtext/inline_out.h"
#include "lib/richtext/plain_text_sink.h"
#include "lib/richtext/rtf_in.h"
#include "lib/richtext/rtf_out.h"
#include "lib/richtext/testing/call_sink.h"
#include "lib/richtext/classic_number.h"
#include "lib/richtext/text_ids.h"
#include "lib/richtext/text_posn.h"
#include "lib/richtext/text_stream.h"
#include "lib/richtext/xhtml_in.h"
#include "lib/richtext/xhtml_inline.h"
#include "lib/richtext/xhtml_text.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qvtext_convert rtf|xhtml|itc rtf|calls|text|plain|itc [--enhanced] [--strike] [--scopes]\n"
               "       [--para=TEXT] [--line=TEXT] [--spacing=TEXT] [--measure] [--stream] [FILE]\n");
  return 2;
}

qvString Unescaped(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    } else {
      out += s[i];
    }
  }
  return qvTextFromUtf8(out.data(), out.size());
}

void Put(const qvString& s) {
  const std::string out = TextUtf8(s);
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// A stream's markup played into a call sink.
class CallsOut : public qvTextMkOut {
 public:
  explicit CallsOut(qvTextCallSink& sink) : sink_(sink) {}
  void Text(const qvString& t) override { sink_.Text(t); }
  void Attr(const qvTextAttr& a) override { sink_.Attr(a); }
  void Indent() override { sink_.Indent(); }
  void Indent(long amount) override {
    for (; amount > 0; --amount) sink_.Indent();
    for (; amount < 0; ++amount) sink_.Outdent();
  }
  void Outdent() override { sink_.Outdent(); }
  void Para() override { sink_.Para(); }

 private:
  qvTextCallSink& sink_;
};

// The reader's text in a stream, through its archive and back; 1 and a message on standard
// error when the copy read back differs.
int ThroughStream(qvTextMkIn& reader, const std::string& to, const qvTextInlineSettings& settings) {
  // The document starts from the complete default attribute, so that every attribute the
  // reader sets, and every one it restores at the end of a group from the attribute in
  // force at the position, is complete.
  qvTextStream read;
  read.Append(qvTextAttr::DefaultAttr(1, 0));
  qvTextPosn at(&read, 0xFFFFFFFF, qvTextPosnBase::PosnAdvance);
  reader.Setup(&at);
  reader.Translate();
  reader.Setup(nullptr);
  qvMemoryStreamFile archive;
  read.Serialize(&archive, 1);
  archive.Flush();
  const std::string bytes(static_cast<const char*>(archive), archive.Length());
  qvFixedMemoryStreamFile in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Made from its type id through the registered prototype.
  const std::unique_ptr<qvArchObj> made(qvArchObj::DeserializeByType(&in));
  auto* copy = dynamic_cast<qvTextStream*>(made.get());
  qvString readText, copyText;
  read.Text(readText, 1);
  if (copy) copy->Text(copyText, 1);
  qvMemoryStreamFile again;
  if (copy) copy->Serialize(&again, 1);
  again.Flush();
  if (!copy || copy->Arrays().items.Count() != read.Arrays().items.Count() || !copyText.Equals(readText) ||
      std::string(static_cast<const char*>(again), again.Length()) != bytes) {
    std::fprintf(stderr, "qvtext_convert: the stream read back from its archive differs\n");
    return 1;
  }
  const qvTextStream& back = *copy;
  if (to == "rtf" || to == "itc") {
    std::unique_ptr<qvTextRtfOut> out;
    if (to == "rtf") out = std::make_unique<qvTextRtfOut>();
    else out = std::make_unique<qvTextQvOut>(0, settings.paragraphFormatting, settings.paragraph, settings.line,
                                              settings.spacing, settings.strike, settings.scopes);
    back.Markup(*out, nullptr, 0, 1);
    Put(out->Translation());
  } else if (to == "text" || to == "plain") {
    qvString text;
    back.Text(text, 1);
    Put(text);
  } else {
    qvTextCallSink sink;
    CallsOut out(sink);
    back.Markup(out, nullptr, 0, 1);
    const std::string calls = sink.Calls();
    std::fwrite(calls.data(), 1, calls.size(), stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string from = argv[1], to = argv[2];
  const bool fromOk = from == "rtf" || from == "xhtml" || from == "itc";
  const bool toOk = to == "rtf" || to == "calls" || to == "text" || to == "plain" || to == "itc";
  if (!fromOk || !toOk) return Usage();
  qvTextInlineSettings settings;
  settings.paragraph = qvString(u"\\n.\n");  // the import's defaults: "itccr", no spacing command
  settings.line = settings.paragraph;
  bool measure = false, stream = false;
  const char* file = nullptr;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--enhanced") settings.paragraphFormatting = 1;
    else if (a == "--strike") settings.strike = 1;
    else if (a == "--scopes") settings.scopes = 1;
    else if (a == "--measure") measure = true;
    else if (a == "--stream") stream = true;
    else if (a.rfind("--para=", 0) == 0) settings.paragraph = Unescaped(a.substr(7));
    else if (a.rfind("--line=", 0) == 0) settings.line = Unescaped(a.substr(7));
    else if (a.rfind("--spacing=", 0) == 0) settings.spacing = Unescaped(a.substr(10));
    else if (!file && a.rfind("--", 0) != 0) file = argv[i];
    else return Usage();
  }
  std::string bytes;
  if (file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "qvtext_convert: cannot read %s\n", file);
      return 1;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  // RTF is bytes as they stand; the others are UTF-8.
  const qvString source = from == "rtf" ? qvTextRtfIn::TextOfBytes(bytes.data(), bytes.size()) : qvTextFromUtf8(bytes.data(), bytes.size());
  try {
    if (from == "xhtml" && to == "itc" && !stream) {
      const qvTextInlineResult r = qvTextXHTMLToInline(source, settings);
      if (measure) {
        Put(r.tabText), std::fputc('\n', stdout);
        Put(r.alignSuffix), std::fputc('\n', stdout);
      } else {
        Put(r.text);
      }
      return 0;
    }
    std::unique_ptr<qvTextMkIn> reader;
    if (from == "rtf") reader = std::make_unique<qvTextRtfIn>(source);
    else if (from == "xhtml") reader = std::make_unique<qvTextXHTMLIn>(source);
    else reader = std::make_unique<qvTextQvIn>(source);
    // What the RTF reader left out or could not decode, on standard error as messages.
    auto* rtf = dynamic_cast<qvTextRtfIn*>(reader.get());
    struct Report {
      qvTextRtfIn* rtf;
      ~Report() {
        if (!rtf) return;
        if (!rtf->LeftOut().empty()) {
          qvString names;
          for (const qvString& n : rtf->LeftOut()) {
            if (!names.IsEmpty()) names += qvString(u", ");
            names += n;
          }
          Message(qvFormatPos(qvTextMsg::kLeftOut) << names);
        }
        for (const int cp : rtf->UnknownCodePages())
          Message(qvFormatPos(qvTextMsg::kUnknownCodePage) << qvTextNumber::Decimal(cp, 0));
      }
      static void Message(qvFormatPos& f) {
        std::fprintf(stderr, "qvtext_convert: %u %s\n", f.ResId(), TextUtf8(f.GetString()).c_str());
      }
    } report{rtf};
    if (stream) return ThroughStream(*reader, to, settings);
    if (to == "rtf" || to == "itc") {
      std::unique_ptr<qvTextRtfOut> out;
      if (to == "rtf") out = std::make_unique<qvTextRtfOut>();
      else out = std::make_unique<qvTextQvOut>(0, settings.paragraphFormatting, settings.paragraph, settings.line,
                                                settings.spacing, settings.strike, settings.scopes);
      reader->Setup(out.get());
      reader->Translate();
      Put(out->Translation());
    } else if (to == "plain") {
      qvString text;
      qvTextMkText sink(text);
      reader->Setup(&sink);
      reader->Translate();
      Put(text);
    } else {
      qvTextCallSink sink;
      reader->Setup(&sink);
      reader->Translate();
      const std::string out = to == "calls" ? sink.Calls() : sink.PlainText();
      std::fwrite(out.data(), 1, out.size(), stdout);
    }
  } catch (qvExFull& e) {
    const std::unique_ptr<qvString> text(e.String());
    std::fprintf(stderr, "qvtext_convert: %u %s", e.FirstResId(), text ? TextUtf8(*text).c_str() : "\n");
    return 1;
  }
  return 0;
}
