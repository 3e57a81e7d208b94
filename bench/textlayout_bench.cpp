// The text layout: a 1 MB rich text stream (three attributes, tabs, paragraphs) formatted
// in a 6.5 in grow block (lines per second, peak memory), and 1,000 characters typed at
// the end of a 5,000-character paragraph (the cost of a keystroke, absorbed in place or
// reformatted). Widths come from a scaleable typeface with a width for every printable
// ASCII character, so the figures measure the line engine, not a font file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/graphics/font.h"
#include "lib/graphics/fontmapper.h"
#include "lib/graphics/pool.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/text_posn.h"
#include "lib/richtext/text_range.h"
#include "lib/textlayout/disp_str.h"
#include "lib/textlayout/display.h"
#include "lib/textlayout/gfx_source.h"

namespace {

qvUnitSpan Pt(int32_t v) { return qvUnitSpan(qvUnitSpan::UnitPoint, v * 1000); }

struct Fonts {
  Fonts() {
    for (int weight : {400, 700}) {
      qvGfxTypeface face;
      face.Name(qvString(u"Arial")), face.Weight(weight), face.Pitch(qvGfxTypeface::PitchVariable);
      face.Scaleable(1), face.Height(Pt(1000)), face.Ascent(Pt(905)), face.Descent(Pt(212)), face.Width(Pt(500));
      for (char16_t c = 32; c < 127; ++c) face.CharWidth(c, Pt(300 + (c * 37) % 500));
      pool.AddAttr(qvGfxFont(pool.DevInfo(), &face, Pt(12)));
    }
    plain.GfxSource(qvTextGfxSource(&mapper));
    plain.Typeface(qvString(u"Arial")), plain.Size(Pt(12)), plain.Weight(400), plain.Italic(0);
    bold = plain;
    bold.Weight(700);
    big = plain;
    big.Size(Pt(14));
  }
  qvGfxAttrPool pool;
  qvGfxFontMapper mapper{&pool, nullptr};
  qvTextAttr plain, bold, big;
};

// About `bytes` characters: paragraphs of sentences with a tab, a bold and a larger run.
std::unique_ptr<qvTextGrow> Document(Fonts& f, size_t bytes) {
  auto s = std::make_unique<qvTextGrow>(qvTextStream(), &f.mapper, &f.pool);
  s->Width(qvUnitSpan(qvUnitSpan::UnitInch, 6 * 72000 + 36000));
  const std::u16string para =
      u"Item\tLorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut "
      u"labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris.";
  qvTextPosn at(s.get(), qvTextPosnBase::PosnAdvance);
  size_t n = 0;
  while (n < bytes) {
    const unsigned start = at.Index();
    at.Insert(qvString(para.c_str()));
    qvTextRange(s.get(), start, at.Index()).Attribute(f.plain, 0);
    qvTextRange(s.get(), start + 5, start + 16).Attribute(f.bold, 0);
    qvTextRange(s.get(), start + 30, start + 41).Attribute(f.big, 0);
    at.Index(s->Total());
    at.InsertPara();
    n += para.size() + 1;
  }
  return s;
}

long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_FormatOneMegabyte(benchmark::State& state) {
  Fonts f;
  std::unique_ptr<qvTextGrow> s;
  qvTextDisplay* d = nullptr;
  try {
    s = Document(f, static_cast<size_t>(state.range(0)));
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
  state.counters["peak_kb"] = static_cast<double>(PeakKb());
}
BENCHMARK(BM_FormatOneMegabyte)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TypeAtParagraphEnd(benchmark::State& state) {
  Fonts f;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<qvTextGrow>(qvTextStream(), &f.mapper, &f.pool);
    s->Width(qvUnitSpan(qvUnitSpan::UnitInch, 6 * 72000 + 36000));
    std::u16string text;
    while (text.size() < 5000) text += u"lorem ipsum dolor sit amet ";
    qvTextPosn at(s.get(), qvTextPosnBase::PosnAdvance);
    at.Insert(qvString(text.c_str()));
    qvTextRange(s.get(), 0, 0xFFFFFFFF).Attribute(f.plain, 0);
    s->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
    at.Index(s->Total());
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i) at.Insert(static_cast<char16_t>(i % 7 == 6 ? u' ' : u'a' + i % 26));
  }
  state.counters["keystrokes/s"] = benchmark::Counter(1000.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TypeAtParagraphEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
