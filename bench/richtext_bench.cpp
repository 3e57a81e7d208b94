// The text library: RTF read into a counting sink and written from recorded calls (1, 5
// and 10 MB, pandoc's paragraph style), and the attribute operations a stream and its
// pool run per item. A rich value of 1 MB of XHTML (10,000 paragraphs with spans and
// margins) through both passes into in-line commands, in the process and as qvtext_convert
// beside xmllint --noout and pandoc -f html -t plain on the same file: MB/s and peak memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/graphics/pool.h"
#include "lib/richtext/attr_pool.h"
#include "lib/richtext/rtf_in.h"
#include "lib/richtext/rtf_out.h"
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

}  // namespace
