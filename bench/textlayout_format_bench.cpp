// The text layout's formatting: a 1 MB rich text stream (three attributes, tabs,
// paragraphs) formatted in a 6.5 in grow block over Liberation Sans's advances (lines per
// second, the time of a whole format, the peak memory), with 64 KB for scale; beside it
// pango-view laying out the same plain text (a line a paragraph) at the same width and
// font, as a whole process (its wall time and peak memory; -n 1 lays it out once); and an
// edit near the start of such a document, formatted as it comes.
#include <benchmark/benchmark.h>

#include <fstream>

#include "lib/core/qvexception.h"
#include "lib/textlayout/display.h"
#include "textlayout_fonts.h"
#include "whole_process.h"

namespace {

using textbench::Fonts;

const qvUnitSpan kWidth = textbench::In72(6 * 72000 + 36000);

void BM_FormatRichText(benchmark::State& state) {
  Fonts f;
  if (!f.ok) return state.SkipWithError("fontTools did not read Liberation Sans");
  std::unique_ptr<qvTextGrow> s;
  qvTextDisplay* d = nullptr;
  const long before = textbench::PeakKb();
  try {
    s = textbench::Document(f, static_cast<size_t>(state.range(0)), kWidth);
    d = s->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
  } catch (const qvExFull& e) {
    state.SkipWithError(("message " + std::to_string(e.FirstResId())).c_str());
    return;
  }
  size_t lines = 0;
  for (auto _ : state) {
    d->Update();
    lines += d->LineCount();
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  state.counters["lines"] = d->LineCount();
  state.counters["peak_kb"] = static_cast<double>(textbench::PeakKb());
  state.counters["peak_growth_kb"] = static_cast<double>(textbench::PeakKb() - before);
}
BENCHMARK(BM_FormatRichText)->Arg(1 << 16)->Arg(1 << 18)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(3);

// An edit near the start of a large shown document: a word typed into the first paragraph
// and deleted again, each formatted as it comes (the lines after it resynchronise). What
// grows with the document is the bookkeeping of the positions every line keeps.
void BM_EditNearTheStart(benchmark::State& state) {
  Fonts f;
  if (!f.ok) return state.SkipWithError("fontTools did not read Liberation Sans");
  std::unique_ptr<qvTextGrow> s;
  try {
    s = textbench::Document(f, static_cast<size_t>(state.range(0)), kWidth);
    s->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
  } catch (const qvExFull& e) {
    state.SkipWithError(("message " + std::to_string(e.FirstResId())).c_str());
    return;
  }
  const qvString word(u"word ");
  for (auto _ : state) {
    qvTextPosn at(s.get(), 20, qvTextPosnBase::PosnAdvance);
    at.Insert(word);
    qvTextPosn(s.get(), 20, qvTextPosnBase::PosnAdvance).DeleteAhead(static_cast<unsigned>(word.Length()), 0);
  }
  state.counters["positions"] = s->PosnCount();
}
BENCHMARK(BM_EditNearTheStart)->Arg(1 << 16)->Arg(1 << 18)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PangoViewSameText(benchmark::State& state) {
  wholeprocess::ScratchDir dir;
  if (!dir.ok() || !std::filesystem::exists("/usr/bin/pango-view")) return state.SkipWithError("no pango-view");
  const std::filesystem::path text = dir.path() / "text.txt";
  {
    std::ofstream out(text, std::ios::binary);
    const std::string para(static_cast<const char*>(qvString(textbench::Paragraph().c_str())));
    for (size_t n = 0; n < static_cast<size_t>(state.range(0)); n += para.size() + 1) out << para << '\n';
  }
  wholeprocess::RunResult r;
  for (auto _ : state) {
    r = wholeprocess::RunWhole({"/usr/bin/pango-view", "-q", "--font=Liberation Sans 12", "--width=468", "--dpi=72",
                                "-n", "1", text.string()},
                               dir.path(), {}, true);
    if (!r.started || r.exitCode != 0) return state.SkipWithError("pango-view failed");
    state.SetIterationTime(r.seconds);
  }
  state.counters["peak_kb"] = static_cast<double>(r.peakKb);
}
BENCHMARK(BM_PangoViewSameText)->Arg(1 << 16)->Arg(1 << 18)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
