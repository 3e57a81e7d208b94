// The text library: RTF read into a counting sink and written from recorded calls (1, 5
// and 10 MB, pandoc's paragraph style), and the attribute operations a stream and its
// pool run per item. A rich value of 1 MB of XHTML (10,000 paragraphs with spans and
// margins) through both passes into in-line commands, in the process and as qvtext_convert
// beside xmllint --noout and pandoc -f html -t plain on the same file: MB/s and peak memory.
// Streams: 100,000 one-character inserts at the end and in the middle
// with 0, 10 and 100 attached positions (each edit re-resolves every position); a stream
// of 1 MB of text with 10,000 attribute changes archived and read back (MB/s, peak
// memory) beside the RTF read of the same document; 10,000 edits recorded, undone and
// redone with the journal in a temporary directory.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/graphics/pool.h"
#include "lib/graphics/testing/record_stream.h"
#include "lib/platform/undo.h"
#include "lib/richtext/attr_pool.h"
#include "lib/richtext/rtf_in.h"
#include "lib/richtext/rtf_out.h"
#include "lib/richtext/text_loader.h"
#include "lib/richtext/text_posn.h"
#include "lib/richtext/text_range.h"
#include "lib/richtext/text_stream.h"
#include "lib/richtext/xhtml_inline.h"
#include "lib/richtext/xhtml_text.h"
#include "whole_process.h"

namespace {

// RTF of about `bytes` bytes in the paragraph style pandoc writes.
std::string PandocStyleRtf(size_t bytes) {
  std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 \\fswiss Helvetica;}{\\f1 \\fmodern Courier;}}\n";
  const std::string para =
      "{\\pard \\ql \\f0 \\sa180 \\li0 \\fi0 Lorem ipsum {\\b dolor} sit amet, {\\i consectetur} adipiscing "
      "caf\\u233? elit \\u8364? sed do eiusmod tempor.\\par}\n";
  while (s.size() < bytes) s += para;
  return s + "}";
}

class CountingSink : public qvTextMkBase {
 public:
  void Text(const qvString& t) override { chars += t.Length(); }
  void Attr(const qvTextAttr&) override { ++attrs; }
  void Indent() override {}
  void Para() override { ++paras; }
  size_t chars = 0, attrs = 0, paras = 0;
};

void BM_RtfRead(benchmark::State& state) {
  const std::string rtf = PandocStyleRtf(static_cast<size_t>(state.range(0)) << 20);
  std::u16string u(rtf.begin(), rtf.end());
  const qvString source(u.c_str(), static_cast<uint32_t>(u.size()));
  for (auto _ : state) {
    CountingSink sink;
    qvTextRtfIn in(source);
    in.Setup(&sink);
    in.Translate();
    benchmark::DoNotOptimize(sink.chars);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_RtfRead)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

// The calls of one paragraph, repeated into the writer up to `bytes` of RTF.
void BM_RtfWrite(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
  qvTextAttr plain, bold, italic;
  plain.Weight(400), plain.Italic(0), plain.Typeface(u"Helvetica"), plain.Size(qvUnitSpan(qvUnitSpan::UnitPoint, 12000));
  bold.Weight(700);
  italic.Italic(1);
  const qvString words(u"Lorem ipsum dolor sit amet, consectetur adipiscing caf\u00e9 elit \u20ac sed do.");
  size_t written = 0;
  for (auto _ : state) {
    qvTextRtfOut out;
    size_t n = 0;
    while (n < bytes) {
      out.Attr(plain), out.Text(words), out.Attr(bold), out.Text(words), out.Attr(plain), out.Attr(italic);
      out.Text(words), out.Para();
      n = out.TranslationText().Length();
    }
    written = out.Translation().Length();
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}
BENCHMARK(BM_RtfWrite)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_AttrOverride(benchmark::State& state) {
  qvTextAttr bold;
  bold.Weight(700);
  qvTextAttr a(1);
  for (auto _ : state) {
    a.Override(bold);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_AttrOverride);

void BM_AttrDropSame(benchmark::State& state) {
  const qvTextAttr full(1);
  qvTextAttr other(1);
  other.Weight(700);
  for (auto _ : state) {
    qvTextAttr d(other);
    d.DropSame(full, 0);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_AttrDropSame);

void BM_AttrEqualComplete(benchmark::State& state) {
  const qvTextAttr a(1), b(1);
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_AttrEqualComplete);

// A pool of 1,000 distinct attributes; each call finds one of them (the middle one).
void BM_PoolAddAttr(benchmark::State& state) {
  qvGfxAttrPool gfx;
  qvTextAttrPool pool(&gfx);
  std::vector<qvTextAttr> attrs(1000, qvTextAttr(1));
  for (int i = 0; i < 1000; ++i) attrs[static_cast<size_t>(i)].Size(qvUnitSpan(qvUnitSpan::UnitPoint, 1000 * (i + 1)));
  for (const qvTextAttr& a : attrs) pool.AddAttr(a);
  for (auto _ : state) {
    const qvTextAttr* p = pool.AddAttr(attrs[500]);
    pool.RemovePtr(p);
  }
}
BENCHMARK(BM_PoolAddAttr);

// About `paragraphs` paragraphs of XHTML with margins, alignments and spans, as a rich
// value of the XML data import holds them (100 bytes each).
std::string RichXhtml(int paragraphs) {
  std::string s = "<html><body>";
  for (int i = 0; i < paragraphs; ++i) {
    s += i % 3 == 0 ? "<p style=\"margin-left:0.5in;text-indent:-0.25in\">"
         : i % 3 == 1 ? "<p style=\"text-align:center\">" : "<p>";
    s += "Item " + std::to_string(i) + " <span style=\"font-weight:bold\">paid</span> in <i>full</i> &amp; M\xC3\xBCller.</p>";
  }
  return s + "</body></html>";
}

qvTextInlineSettings EnhancedSettings() {
  qvTextInlineSettings s;
  s.paragraphFormatting = 1;
  s.paragraph = s.line = qvString(u"\\n.\n");
  return s;
}

void BM_XhtmlToInline(benchmark::State& state) {
  const std::string xhtml = RichXhtml(10000);
  const qvString source = qvTextFromUtf8(xhtml.data(), xhtml.size());
  const qvTextInlineSettings settings = EnhancedSettings();
  for (auto _ : state) {
    const qvTextInlineResult r = qvTextXHTMLToInline(source, settings);
    benchmark::DoNotOptimize(r.text.Length());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xhtml.size()));
  state.counters["value_mb"] = static_cast<double>(xhtml.size()) / (1024 * 1024);
}
BENCHMARK(BM_XhtmlToInline)->Unit(benchmark::kMillisecond);

// The same value as a file through whole processes: ours, xmllint and pandoc, each one's
// MB/s and peak memory.
void BM_XhtmlToInlineProcesses(benchmark::State& state) {
  const std::filesystem::path convert = wholeprocess::ProgramDir() / "qvtext_convert";
  if (!std::filesystem::exists(convert) || !std::filesystem::exists(wholeprocess::kTimeProgram) ||
      !std::filesystem::exists("/usr/bin/xmllint") || !std::filesystem::exists("/usr/bin/pandoc")) {
    state.SkipWithError("needs qvtext_convert beside the benchmarks, /usr/bin/time, xmllint and pandoc");
    return;
  }
  static const wholeprocess::ScratchDir dir;
  const std::filesystem::path file = dir.path() / "rich.xhtml";
  const std::string xhtml = RichXhtml(10000);
  std::ofstream(file, std::ios::binary) << xhtml;
  const double mb = static_cast<double>(xhtml.size()) / (1024 * 1024);
  const std::vector<std::vector<std::string>> programs = {
      {convert.string(), "xhtml", "itc", "--enhanced", file.string()},
      {"/usr/bin/xmllint", "--noout", file.string()},
      {"/usr/bin/pandoc", "-f", "html", "-t", "plain", file.string()}};
  const char* const names[] = {"ours", "xmllint", "pandoc"};
  double seconds[3] = {0, 0, 0};
  long peak[3] = {0, 0, 0};
  for (auto _ : state) {
    for (size_t i = 0; i < programs.size(); ++i) {
      const wholeprocess::RunResult r = wholeprocess::RunWhole(programs[i], dir.path(), {}, true);
      if (!r.started || r.exitCode != 0) {
        state.SkipWithError((std::string(names[i]) + " failed").c_str());
        return;
      }
      if (i == 0) state.SetIterationTime(r.seconds);
      seconds[i] += r.seconds;
      peak[i] = std::max(peak[i], r.peakKb);
    }
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["value_mb"] = mb;
  for (size_t i = 0; i < 3; ++i) {
    state.counters[std::string(names[i]) + "_mb_per_s"] = mb * runs / seconds[i];
    state.counters[std::string(names[i]) + "_peak_mb"] = static_cast<double>(peak[i]) / 1024;
  }
}
BENCHMARK(BM_XhtmlToInlineProcesses)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// 100,000 inserts of one character, at the end (range(0) 0) or in the middle (1), with
// range(1) positions attached across the text.
void BM_StreamInsert(benchmark::State& state) {
  constexpr int kEdits = 100000;
  const bool middle = state.range(0) != 0;
  for (auto _ : state) {
    qvTextStream s(qvString(u"ab"));
    std::vector<std::unique_ptr<qvTextPosn>> attached;
    for (int64_t i = 0; i < state.range(1); ++i)
      attached.push_back(std::make_unique<qvTextPosn>(&s, static_cast<unsigned>(i % 3), qvTextPosnBase::PosnAdvance));
    qvTextPosnBase at(&s, 1, qvTextPosnBase::PosnAdvance);
    for (int i = 0; i < kEdits; ++i) {
      at.Index(middle ? s.Total() / 2 : s.Total());
      at.Insert(u'x');
    }
    benchmark::DoNotOptimize(s.Total());
  }
  state.SetItemsProcessed(state.iterations() * kEdits);
}
BENCHMARK(BM_StreamInsert)
    ->ArgsProduct({{0, 1}, {0, 10, 100}})
    ->ArgNames({"middle", "positions"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 1 MB of text in 10,000 runs, every run its own attribute change (bold or not, one of
// eight sizes), delivered to a stream in one load.
class RunsLoader : public qvTextLoader {
 public:
  unsigned Count() override { return 2 * kRuns; }
  qvTextStrItem* Next() override {
    const unsigned run = next_++ / 2;
    if (next_ % 2 == 1) {
      qvTextAttr a;
      a.Weight(run % 2 ? 700 : 400);
      a.Size(qvUnitSpan(qvUnitSpan::UnitPoint, static_cast<int32_t>(8000 + 1000 * (run % 8))));
      return new qvTextStrAttr(a, qvTextGfxSource(), AttrStateNormal);
    }
    return new qvTextStrText(qvString(std::u16string(kRunLength, static_cast<char16_t>(u'a' + run % 26)).c_str()));
  }
  unsigned MaxSize() override { return 0; }
  int AllowNewLines() override { return 1; }
  static constexpr unsigned kRuns = 10000, kRunLength = 105;

 private:
  unsigned next_ = 0;
};

const qvTextStream& MegabyteStream() {
  static qvTextStream s;
  if (s.Total() == 0) {
    RunsLoader loader;
    s.LoadText(loader);
  }
  return s;
}

long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_StreamArchiveWrite(benchmark::State& state) {
  const qvTextStream& s = MegabyteStream();
  size_t bytes = 0;
  for (auto _ : state) {
    GfxRecordStream out;
    s.Serialize(&out.s, 0);
    bytes = out.Bytes().size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["record_mb"] = static_cast<double>(bytes) / 1048576.0;
  state.counters["peak_mb"] = static_cast<double>(PeakKb()) / 1024.0;
}
BENCHMARK(BM_StreamArchiveWrite)->Unit(benchmark::kMillisecond);

void BM_StreamArchiveRead(benchmark::State& state) {
  GfxRecordStream out;
  MegabyteStream().Serialize(&out.s, 0);
  const std::string bytes = out.Bytes();
  for (auto _ : state) {
    GfxRecordStream in(bytes);
    qvTextStream back;
    back.Deserialize(&in.s);
    benchmark::DoNotOptimize(back.Total());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["peak_mb"] = static_cast<double>(PeakKb()) / 1024.0;
}
BENCHMARK(BM_StreamArchiveRead)->Unit(benchmark::kMillisecond);

// The same document as our RTF, read into a counting sink.
void BM_StreamDocumentRtfRead(benchmark::State& state) {
  qvTextRtfOut writer;
  MegabyteStream().Markup(writer, nullptr, 0, 0);
  const qvString rtf = writer.Translation();
  for (auto _ : state) {
    CountingSink sink;
    qvTextRtfIn in(rtf);
    in.Setup(&sink);
    in.Translate();
    benchmark::DoNotOptimize(sink.chars);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.Length()));
  state.counters["peak_mb"] = static_cast<double>(PeakKb()) / 1024.0;
}
BENCHMARK(BM_StreamDocumentRtfRead)->Unit(benchmark::kMillisecond);

// 10,000 edits (inserts, an attribute run every tenth) each its own undo group, then all
// undone and all redone; the journal in a temporary directory.
void BM_StreamUndoRedo(benchmark::State& state) {
  constexpr int kEdits = 10000;
  std::string dir = (std::filesystem::temp_directory_path() / "qvtextbench-XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    state.SkipWithError("no temporary directory");
    return;
  }
  qvTextAttr bold;
  bold.Weight(700);
  for (auto _ : state) {
    qvUndoContext context(qvFileId(qvString((dir + "/journal").c_str())));
    qvTextStream s(qvString(u"start"));
    s.UndoContext(&context);
    context.Record(qvUndoContext::kFresh);
    qvTextPosnBase at(&s, 0, qvTextPosnBase::PosnAdvance);
    for (int i = 0; i < kEdits; ++i) {
      context.Mark(qvString(u"edit"));
      if (i % 10 == 9) {
        qvTextRange(&s, s.Total() / 3, s.Total() / 2).Attribute(bold, 0);
      } else {
        at.Index(s.Total() / 2);
        at.Insert(u'x');
      }
    }
    context.Undo(context.UndoCount(), 0);
    context.Redo(context.RedoCount());
    benchmark::DoNotOptimize(s.Total());
    s.UndoContext(nullptr);
  }
  std::filesystem::remove_all(dir);
  state.SetItemsProcessed(state.iterations() * kEdits * 3);
}
BENCHMARK(BM_StreamUndoRedo)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
