// A display line's text as runs for a host's handler: each run of characters and spaces
// under one attribute from the pen position of its first item on its (shifted) baseline,
// then the line's underline and strike-out lines. Tabs, fillers and line feeds are not
// part of the reported text. The caller's running attribute carries over from line to
// line, so a run is reported again only when the attribute changes.
#include "lib/graphics/driver.h"
#include "lib/richtext/attr.h"
#include "lib/textlayout/disp_line.h"
#include "lib/textlayout/graphic_handler.h"
#include "lib/textlayout/line_draw.h"

void qvTextTrvRuns::RunStart() {
  at_ = qvCoordPair(X(), ctx_.baseline) + ctx_.driver->Offset(0);
}

void qvTextTrvRuns::Report() {
  qvCoordPair at = at_;
  if (runAttr_.BaselineShiftEnable()) at.Y(runAttr_.BaselineShift().ApplyShift(at.Y(), ctx_.baseline));
  handler_.TextRun(runAttr_, at, qvString(text_.c_str(), static_cast<uint32_t>(text_.size())));
}

int qvTextTrvRuns::Visit(const qvTextDispItem& item) {
  if (first_) {
    first_ = 0;
    RunStart();
  }
  switch (item.ItemKind()) {
    case qvTextDispItem::DispChar:
      // As drawn: no optional hyphen, a non-breaking hyphen as a hyphen.
      if (const unsigned short c = item.Char() != 0 ? DisplayChar(item.Char(), nullptr) : 0) text_ += static_cast<char16_t>(c);
      break;
    case qvTextDispItem::DispSpace: text_ += u' '; break;
    case qvTextDispItem::DispAttr:
      if (item.Attr() && *item.Attr() != runAttr_) {
        if (!text_.empty()) Report();
        text_.clear();
        runAttr_ = *item.Attr();
        RunStart();
      }
      break;
    default: break;
  }
  return 1;
}

int qvTextTrvRuns::Done(int completed) {
  if (!text_.empty()) Report();
  text_.clear();
  return completed;
}

void qvTextDispLine::EnumTextRuns(qvGfxEnv& env, const qvRect& clip, int mode, qvTextAttr& runAttr,
                                  qvGraphicHandler& handler, int first) {
  if (!VisibleIn(clip)) return;
  qvTextLineDrawScope scope(env, connection_.Origin());
  qvTextDrawContext ctx = DrawContext(env, scope.Driver(), clip, mode);
  qvTextTrvRuns(this, lineAttr_, startX_, ctx, runAttr, handler, first).Walk();
  // The decoration alone, its lines to the handler.
  ctx.handler = &handler;
  qvTextTrvDrawFg(this, lineAttr_, startX_, ctx, 1).Walk();
}
