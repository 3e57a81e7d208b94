// Underline and strike-out along a display line. Underline codes: 1 none, 2 single, 3
// single under words only, 18 double, 19 double under words only (high nibble 1: double;
// low nibble 2 or 3: single or words); strike-out 2 draws one line. A single underline is
// 0.16 descents thick with its centre 0.48 descents below the baseline, double lines 0.08
// thick at 0.44 and 0.94, the strike-out 0.04 ascents thick, centred 0.38 ascents above.
// Underlines stop at the last visible item of their run unless the run was cut by an
// attribute change or the clip.
#include "lib/graphics/driver.h"
#include "lib/graphics/env.h"
#include "lib/richtext/attr.h"
#include "lib/textlayout/graphic_handler.h"
#include "lib/textlayout/line_draw.h"

void qvTextDecoration::Update(const qvTextDrawContext& ctx, const qvUnitSpan& x, const qvUnitSpan& x2,
                              const qvTextAttr* attr, const qvTextDispItem& item) {
  const qvGfxTextAttr* g = attr->GfxTextAttr();
  uint32_t u = g->Underline();
  const uint32_t s = g->Strikeout();
  if ((u & 0xF) == 0 && s == 0) return;
  const qvGfxFont* font = attr->Font();
  if (font && font->NoPrint() && ctx.env && !ctx.env->Interactive()) u = 1;
  if ((u & 0xF) == 3) {
    const int b = item.BreakClass();
    const int gap = b == qvTextDispItem::BreakSpace || b == qvTextDispItem::BreakLineFeed ||
                    b == qvTextDispItem::BreakTab || b == qvTextDispItem::BreakInvisible;
    u = (u & 0xF0) | (gap ? 1u : 2u);
  }
  // A change of strike-out code ends the lines drawn so far, as the attribute change that
  // carries it does when drawing; enumerating runs sees no attribute changes.
  if (u != under_ || (s != strike_ && strike_ != 1)) {
    Flush(ctx, 1);
    under_ = u ? u : 1;
    underStart_ = x;
  }
  if (s != strike_) strike_ = s, strikeStart_ = x;
  if (under_ == 1 && strike_ == 1) return;
  if (item.BreakClass() == qvTextDispItem::BreakVisible) visibleEnd_ = x2;
  else otherEnd_ = x2;
  item.AddMetrics(attr, metrics_, 0, nullptr);
}

void qvTextDecoration::AttrChange(const qvTextDrawContext& ctx, const qvGfxTextAttr& g) {
  Flush(ctx, 1);
  lineAttr_.Style(g.Style());
  lineAttr_.Colour(g.Colour());
  lineAttr_.ColourBg(g.ColourBg());
  lineAttr_.ShadeScale(g.ShadeScale());
  lineAttr_.Shade(g.Shade());
}

void qvTextDecoration::Flush(const qvTextDrawContext& ctx, int toOther) {
  const qvUnitSpan d = metrics_.descent, a = metrics_.ascent;
  if ((under_ & 0xF) != 1) {
    qvUnitSpan end = visibleEnd_;
    if (toOther && otherEnd_ > end) end = otherEnd_;
    if (end > underStart_) {
      if ((under_ >> 4) == 1) {
        Line(ctx, 0.4, 0.08, d, underStart_, end);
        Line(ctx, 0.9, 0.08, d, underStart_, end);
      } else {
        Line(ctx, 0.4, 0.16, d, underStart_, end);
      }
    }
  }
  if (strike_ != 1) {
    qvUnitSpan end = visibleEnd_;
    if (toOther && strike_ == 2 && otherEnd_ > end) end = otherEnd_;
    if (end > strikeStart_ && strike_ == 2) Line(ctx, -0.4, 0.04, a, strikeStart_, end);
  }
  under_ = strike_ = 1;
  metrics_.Clear();
}

// A line of thickness ref x u whose centre lies ref x v + half the thickness below the
// baseline.
void qvTextDecoration::Line(const qvTextDrawContext& ctx, double v, double u, const qvUnitSpan& ref,
                            const qvUnitSpan& from, const qvUnitSpan& to) {
  const qvUnitSpan t = ref * u;
  const qvUnitSpan y = ctx.baseline + ref * v + t / 2;
  lineAttr_.Width(t);
  qvCoordPair a(from, y), b(to, y);
  if (ctx.handler) {
    const qvCoordPair offset = ctx.driver->Offset(0);
    a += offset, b += offset;
    ctx.handler->DecorationLine(lineAttr_, a, b);
    return;
  }
  ctx.driver->LineAttr(&lineAttr_);
  ctx.driver->RelLine(a, b, qvGfxDriver::DrawNormal);
}
