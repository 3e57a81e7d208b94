// Test support of the text library: spans, the message an operation raised, a graphic
// pool holding a typeface to resolve fonts against.
#pragma once
#include <cstdint>
#include <regex>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/core/qvunitspan.h"
#include "lib/graphics/font.h"
#include "lib/graphics/fontmapper.h"
#include "lib/graphics/pool.h"

inline qvUnitSpan Pt(double v) { return qvUnitSpan(qvUnitSpan::UnitPoint, static_cast<int32_t>(v * 1000)); }
inline qvUnitSpan Twip(int32_t v) { return qvUnitSpan(qvUnitSpan::UnitPoint, v * 50); }

template <class Operation>
uint16_t TextRaised(Operation operation) {
  try {
    operation();
  } catch (const qvExFull& e) {
    return e.FirstResId();
  }
  return 0;
}

// A graphic pool that knows the typefaces "Arial" and "Times" at weights 400 and 700,
// and a mapper over it.
struct FontWorld {
  FontWorld() {
    for (const char16_t* name : {u"Arial", u"Times"}) {
      for (int weight : {400, 700}) {
        qvGfxTypeface t;
        t.Name(qvString(name)), t.Weight(weight), t.Scaleable(1);
        pool.AddAttr(qvGfxFont(pool.DevInfo(), &t, Pt(12)));
      }
    }
  }
  qvGfxAttrPool pool;
  qvGfxFontMapper mapper{&pool, nullptr};
};

// Blanks and blank lines folded: every run of white space (no-break spaces too) one blank,
// none at the ends.
inline std::string Fold(const std::string& s) {
  std::string out = std::regex_replace(s, std::regex("([ \\t\\r\\n]|\xC2\xA0)+"), " ");
  if (!out.empty() && out.front() == ' ') out.erase(0, 1);
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}
