// The text layout benchmarks' fonts and document: Liberation Sans (Arial) as the driver
// stores a typeface, its advances read from the font file by fontTools (so that the line
// breaks are those of the real font, and pango-view lays the same text out in the same
// face), in regular and bold at 12 and 14 points; and about n bytes of rich text in
// paragraphs of sentences with a tab, a bold and a larger run.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lib/graphics/font.h"
#include "lib/graphics/fontmapper.h"
#include "lib/graphics/pool.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/text_posn.h"
#include "lib/richtext/text_range.h"
#include "lib/textlayout/disp_str.h"
#include "lib/textlayout/gfx_source.h"

namespace textbench {

inline qvUnitSpan Pt(int32_t v) { return qvUnitSpan(qvUnitSpan::UnitPoint, v * 1000); }
inline qvUnitSpan In72(int32_t v) { return qvUnitSpan(qvUnitSpan::UnitInch, v); }

// The paragraph every document repeats, and its plain text (a line a paragraph).
inline const std::u16string& Paragraph() {
  static const std::u16string para =
      u"Item\tLorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut "
      u"labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris.";
  return para;
}

struct Fonts {
  Fonts() {
    std::FILE* p = ::popen(
        "/usr/bin/python3 -c \"from fontTools.ttLib import TTFont\n"
        "f=TTFont('/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf')\n"
        "cm=f.getBestCmap();o=f['OS/2']\n"
        "print(f['head'].unitsPerEm,o.usWinAscent,o.usWinDescent)\n"
        "[print(c,f['hmtx'][cm[c]][0]) for c in range(32,127)]\"",
        "r");
    if (!p) return;
    int em = 0, ascent = 0, descent = 0;
    std::vector<std::pair<int, int>> widths;
    if (std::fscanf(p, "%d %d %d", &em, &ascent, &descent) == 3) {
      int c = 0, w = 0;
      while (std::fscanf(p, "%d %d", &c, &w) == 2) widths.emplace_back(c, w);
    }
    ::pclose(p);
    if (em == 0 || widths.size() != 95) return;
    for (int weight : {400, 700}) {
      qvGfxTypeface face;
      face.Name(qvString(u"Arial")), face.Weight(weight), face.Pitch(qvGfxTypeface::PitchVariable);
      face.Scaleable(1), face.Height(Pt(em)), face.Ascent(Pt(ascent)), face.Descent(Pt(descent)), face.Width(Pt(em / 2));
      for (const auto& [c, w] : widths) face.CharWidth(static_cast<char16_t>(c), Pt(w));
      for (int size : {12, 14}) pool.AddAttr(qvGfxFont(pool.DevInfo(), &face, Pt(size)));
    }
    plain.GfxSource(qvTextGfxSource(&mapper));
    plain.Typeface(qvString(u"Arial")), plain.Size(Pt(12)), plain.Weight(400), plain.Italic(0);
    bold = plain;
    bold.Weight(700);
    big = plain;
    big.Size(Pt(14));
    ok = 1;
  }
  int ok = 0;
  qvGfxAttrPool pool;
  qvGfxFontMapper mapper{&pool, nullptr};
  qvTextAttr plain, bold, big;
};

// About `bytes` characters in a grow block of `width`.
inline std::unique_ptr<qvTextGrow> Document(Fonts& f, size_t bytes, const qvUnitSpan& width) {
  auto s = std::make_unique<qvTextGrow>(qvTextStream(), &f.mapper, &f.pool);
  s->Width(width);
  const std::u16string& para = Paragraph();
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

inline long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace textbench
