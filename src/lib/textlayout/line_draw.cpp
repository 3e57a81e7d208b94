// Drawing a display line: the walks shared by the background and foreground passes, the
// two passes, and the line's entry point.
#include "lib/textlayout/line_draw.h"

#include "lib/graphics/driver.h"
#include "lib/graphics/env.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/text_stream.h"
#include "lib/textlayout/disp_line.h"

namespace {
// Equal contents are enough, so two attribute objects with the same values do not start a new run.
// Null matches only null.
int SameAttr(const qvGfxTextAttr* a, const qvGfxTextAttr* b) { return a == b || (a && b && *a == *b); }
}  // namespace

qvTextLineDrawScope::qvTextLineDrawScope(qvGfxEnv& env, const qvCoordPair& origin)
    : env_(env), driver_(env.DriverAttach()) {
  try {
    // A constructor that throws gets no destructor call, so the driver attached in the initialiser
    // list must be detached here.
    driver_->PushOffset(1, origin);
  } catch (...) {
    env_.DriverDetach();
    throw;
  }
}

qvTextLineDrawScope::~qvTextLineDrawScope() {
  driver_->PopOffset();
  env_.DriverDetach();
}

// Returning 0 ends the walk and 1 goes on. Items wholly left of the clip are passed over with
// first_ still set, so the first item drawn sends its attribute and font whatever came before.
int qvTextTrvDraw::Visit(const qvTextDispItem& item) {
  const qvUnitSpan x = X();
  const qvUnitSpan x2 = x + item.Width(Attr());
  if (x >= ctx_.clip.Right()) return AtClipEnd(item);
  // Spaces past a wrapped line's right limit are neither filled nor drawn.
  if (ctx_.limit.Value() > 0 && x2 > ctx_.limit && item.BreakClass() != qvTextDispItem::BreakVisible) return 0;
  if (x2 > ctx_.clip.Left()) {
    // Items skipped by the clip did not update the stream's colours, so they are looked up here
    // for the stream the first drawn item stands in.
    if (first_) StreamHighlight(BeforeStream());
    const qvTextSelection* highlight = HighlightFor();
    const qvGfxTextAttr* g = Attr()->GfxTextAttr();
    const int transparent = Attr()->Transparent();
    if (highlight != highlight_ || first_) {
      highlight_ = highlight;
      if (highlight) {
        // The highlight's colours go into a copy, leaving the text's attribute untouched. It is
        // sent as not transparent, so that even transparent text gets the highlight's background.
        working_ = *g;
        working_.Colour(highlight->Colour());
        working_.ColourBg(highlight->ColourBg());
        SendAttr(&working_, 0);
      } else {
        SendAttr(g, transparent);
      }
      lastAttr_ = g;
    } else if (!highlight) {
      if (!SameAttr(g, lastAttr_)) {
        SendAttr(g, transparent);
        lastAttr_ = g;
      } else if (transparent != lastTransparent_) {
        SendAttr(g, transparent);
      }
    }
    const qvGfxFont* font = Attr()->Font();
    if (font != lastFont_ || first_) {
      SetFont(font);
      lastFont_ = font;
    }
    first_ = 0;
    DrawItem(item, x, x2);
    // Done after drawing, so that a stream entered or left at this item changes the colours from
    // the next item on.
    if (AfterStream() != BeforeStream()) StreamHighlight(AfterStream());
  }
  return 1;
}

void qvTextTrvDraw::SendAttr(const qvGfxTextAttr* g, int transparent) {
  lastTransparent_ = transparent;
  SetTextAttr(*g, transparent);
}

// An item is highlighted only if it lies wholly inside the selection: with one from 2 to 5, the
// item from 4 to 5 is, the one from 5 to 6 is not. sel1 goes before sel2, and both before a
// stream's own colours.
const qvTextSelection* qvTextTrvDraw::HighlightFor() const {
  auto holds = [&](const qvTextSelection* s) {
    return s && s->Stream() && s->Stream() == BeforeStream() && BeforeIndex() >= 0 &&
           static_cast<unsigned>(BeforeIndex()) >= s->Start().Index() && AfterIndex() <= s->End().Index();
  };
  if (holds(ctx_.sel1)) return ctx_.sel1;
  if (holds(ctx_.sel2)) return ctx_.sel2;
  return streamHighlightActive_ ? &streamHighlight_ : nullptr;
}

// A stream (a field, say) that shows its text in colours of its own is drawn as if selected.
void qvTextTrvDraw::StreamHighlight(qvTextStream* s) {
  streamHighlightActive_ = 0;
  if (!s || !ctx_.env) return;
  qvGfxColour colour, colourBg;
  streamHighlightActive_ = s->OverrideColours(*ctx_.env, colour, colourBg);
  if (!streamHighlightActive_) return;
  streamHighlight_.Associate(s);
  streamHighlight_.Colour(colour);
  streamHighlight_.ColourBg(colourBg);
}

void qvTextTrvDraw::TakeDrawState(const qvTextTrvDraw& o) {
  CopyState(o);
  ctx_ = o.ctx_;
  lastFont_ = o.lastFont_, lastAttr_ = o.lastAttr_, working_ = o.working_, lastTransparent_ = o.lastTransparent_;
  streamHighlight_ = o.streamHighlight_, streamHighlightActive_ = o.streamHighlightActive_;
  // A pointer to the other walk's stream highlight is turned to this walk's copy, as Visit
  // compares highlights by address.
  highlight_ = o.highlight_ == &o.streamHighlight_ ? &streamHighlight_ : o.highlight_;
  first_ = 1;
}

// The driver is cleared only if it still points at this walk's working copy; an attribute set by
// someone else stays.
void qvTextTrvDraw::ReleaseDriverState() const {
  if (ctx_.driver && ctx_.driver->TextAttr() == &working_) ctx_.driver->TextAttr(nullptr);
}

// The finished run is filled with its old colour before the fill is replaced. Transparent text
// leaves no fill, and Flush then paints nothing for that run.
void qvTextTrvDrawBg::SetTextAttr(const qvGfxTextAttr& g, int transparent) {
  Flush();
  ReleaseFill();
  if (!transparent) fill_ = std::make_unique<qvGfxFillAttr>(qvGfxAttr::StyleSolid, 100, g.ColourBg(), g.ColourBg());
  newRun_ = 1;
}

void qvTextTrvDrawBg::DrawItem(const qvTextDispItem& item, const qvUnitSpan& x, const qvUnitSpan& x2) {
  if (primePending_) {
    primePending_ = 0;
    // Primed in the middle of the visit, so the state handed over is that of this very item. It
    // happens once per walk.
    if (fg_) fg_->Prime(*this);
  }
  if (newRun_) runStart_ = x, newRun_ = 0;
  if (item.BreakClass() == qvTextDispItem::BreakVisible) visibleEnd_ = x2;
  else otherEnd_ = x2;
}

// A run's background covers the whole line height from its first to its last drawn item,
// spaces included.
void qvTextTrvDrawBg::Flush() {
  if (!fill_) return;
  qvUnitSpan right = visibleEnd_;
  if (otherEnd_ > right) right = otherEnd_;
  if (!(right > runStart_)) return;
  qvGfxDriver* d = Context().driver;
  d->FillAttr(fill_.get());
  d->RelFillRect(qvRect(runStart_, qvUnitSpan(qvUnitSpan::UnitInch, 0), right, Context().height),
                 qvGfxDriver::DrawNormal);
}

void qvTextTrvDrawBg::ReleaseFill() {
  // The driver keeps a plain pointer to the fill, which must be cleared before the fill is
  // destroyed.
  if (fill_ && Context().driver && Context().driver->FillAttr() == fill_.get()) Context().driver->FillAttr(nullptr);
  fill_.reset();
}

// The last run has no attribute change after it to paint it.
int qvTextTrvDrawBg::Done(int) {
  Flush();
  ReleaseFill();
  return 1;
}

void qvTextTrvDrawFg::Prime(const qvTextTrvDraw& from) {
  TakeDrawState(from);
  firstDraw_ = 1;
  stopped_ = 0;
}

int qvTextTrvDrawFg::Visit(const qvTextDispItem& item) {
  // Enumerating skips the base visit, and with it clipping, the right limit, highlights and font
  // changes.
  if (!enumerate_) return qvTextTrvDraw::Visit(item);
  EnumItem(item, X(), X() + item.Width(Attr()));
  return 1;
}

void qvTextTrvDrawFg::EnumItem(const qvTextDispItem& item, const qvUnitSpan& x, const qvUnitSpan& x2) {
  decoration_.Update(Context(), x, x2, Attr(), item);
}

void qvTextTrvDrawFg::DrawItem(const qvTextDispItem& item, const qvUnitSpan& x, const qvUnitSpan& x2) {
  if (firstDraw_) {
    // Transparent mode keeps the characters from painting over the backgrounds already filled;
    // Done sets the opaque mode again.
    Context().driver->Mode(qvGfxDriver::ModeTransparent);
    firstDraw_ = 0;
  }
  item.Draw(Context(), Attr(), x);
  decoration_.Update(Context(), x, x2, Attr(), item);
}

void qvTextTrvDrawFg::SetFont(const qvGfxFont* font) { Context().driver->Font(font); }

void qvTextTrvDrawFg::SetTextAttr(const qvGfxTextAttr& g, int) {
  Context().driver->TextAttr(&g);
  // Open lines are drawn here in the old colours before the new ones are taken.
  decoration_.AttrChange(Context(), g);
}

// A visible item past the clip is not drawn, but the walk goes on to the next item that is not
// visible, which ends it. Done passes stopped_ to Flush, so underlines cut off there also cover
// the spaces.
int qvTextTrvDrawFg::AtClipEnd(const qvTextDispItem& item) {
  if (item.BreakClass() == qvTextDispItem::BreakVisible) return 1;
  stopped_ = 1;
  return 0;
}

int qvTextTrvDrawFg::Done(int) {
  decoration_.Flush(Context(), stopped_);
  qvGfxDriver* d = Context().driver;
  d->Mode(qvGfxDriver::ModeOpaque);
  return 1;
}

// The line attribute lives inside decoration_, so the driver must let go of it before that member
// is destroyed.
qvTextTrvDrawFg::~qvTextTrvDrawFg() {
  qvGfxDriver* d = Context().driver;
  if (d && d->LineAttr() == &decoration_.LineAttr()) d->LineAttr(nullptr);
}

// A line that only touches the clip's top edge is left out: one from 2 to 3 is not drawn for a
// clip starting at 3.
int qvTextDispLine::VisibleIn(const qvRect& clip) const {
  return !(startX_ + X() > clip.Right() || Top() > clip.Bottom() || endX_ + X() < clip.Left() ||
           Bottom() <= clip.Top() || (wrap_ && rightLimit_ < clip.Left()));
}

qvTextDrawContext qvTextDispLine::DrawContext(qvGfxEnv& env, qvGfxDriver* driver, const qvRect& clip, int mode) const {
  qvTextDrawContext ctx;
  ctx.env = &env;
  ctx.driver = driver;
  ctx.clip = clip;
  ctx.clip -= connection_.Origin();
  // Without wrapping the limit stays zero, which Visit takes as no limit.
  if (wrap_) ctx.limit = rightLimit_ - X();
  ctx.metrics = metrics_;
  ctx.baseline = metrics_.BaselineOffset();
  ctx.height = Height();
  ctx.mode = mode;
  return ctx;
}

void qvTextDispLine::GfxDraw(qvGfxEnv& env, const qvRect& clip, const qvTextSelection* sel1,
                             const qvTextSelection* sel2, int mode) {
  if (!VisibleIn(clip)) return;
  // Declared before the walks and so destroyed after them: their destructors still use the driver.
  qvTextLineDrawScope scope(env, connection_.Origin());
  qvTextDrawContext ctx = DrawContext(env, scope.Driver(), clip, mode);
  // The walks copy the context, so the selections must be set before they are constructed.
  ctx.sel1 = sel1, ctx.sel2 = sel2;
  // The foreground pass starts without a line: the background pass primes it at its
  // first drawn item, and when nothing is drawn it does nothing.
  qvTextTrvDrawFg fg(nullptr, lineAttr_, startX_, ctx);
  qvTextTrvDrawBg bg(this, lineAttr_, startX_, ctx, &fg);
  // Backgrounds go first, as filling them later would cover the text.
  bg.Walk();
  fg.Walk();
}
