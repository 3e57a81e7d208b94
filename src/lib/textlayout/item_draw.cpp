// How one display item draws itself in line coordinates: a character at its own x on the
// (shifted) baseline, an embedded object by where it stands on the line; the other kinds
// draw nothing.
#include "lib/graphics/driver.h"
#include "lib/graphics/env.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/text_field.h"
#include "lib/textlayout/disp_item.h"
#include "lib/textlayout/line_draw.h"
#include "lib/textlayout/text_connect.h"

void qvTextDispItem::Draw(const qvTextDrawContext& ctx, const qvTextAttr* attr, const qvUnitSpan& x) const {
  if (kind_ == DispEmbed) {
    if (!value_.embed) return;
    value_.embed->Draw(ctx, x);
    // The object may have chosen fonts and attributes of its own.
    ctx.driver->Font(attr->Font());
    ctx.driver->TextAttr(attr->GfxTextAttr());
    return;
  }
  if (kind_ != DispChar) return;
  const char16_t c = DisplayChar(static_cast<unsigned short>(value_.code), attr);
  if (c == 0) return;
  const qvGfxFont* font = attr->Font();
  if (font && font->NoPrint() && !ctx.env->Interactive()) return;
  qvUnitSpan y = ctx.baseline;
  if (attr->BaselineShiftEnable()) y = attr->BaselineShift().ApplyShift(ctx.baseline, ctx.baseline);
  ctx.driver->RelPosition(qvCoordPair(x, y));
  const char16_t text[2] = {c, 0};
  ctx.driver->RelText(qvString(text, 1), qvGfxDriver::DrawNormal);
}

namespace {
// Pops the drawing offset however the object's drawing ends.
struct OffsetScope {
  OffsetScope(qvGfxDriver* d, const qvCoordPair& at) : driver(d) { driver->PushOffset(1, at); }
  OffsetScope(const OffsetScope&) = delete;
  OffsetScope& operator=(const OffsetScope&) = delete;
  ~OffsetScope() { driver->PopOffset(); }
  qvGfxDriver* driver;
};
}  // namespace

void qvTextEmbedConnect::Draw(const qvTextDrawContext& ctx, const qvUnitSpan& x) {
  if (!object_) return;
  const qvCoordPair at(x, PlaceY(ctx.baseline, ctx.height));
  OffsetScope scope(ctx.driver, at);
  qvRect area = ctx.clip;
  area -= at;
  object_->GfxDrawArea(*ctx.env, area);
  resized_ = 0;
}
