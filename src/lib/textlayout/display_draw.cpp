// The display's drawing: its lines top to bottom into an environment, bracketed by the
// connection's paint (a scrolling view clips and offsets there), or their text runs to a
// host's handler.
#include "lib/graphics/env.h"
#include "lib/richtext/attr.h"
#include "lib/textlayout/disp_str.h"
#include "lib/textlayout/display.h"
#include "lib/textlayout/graphic_handler.h"
#include "lib/textlayout/text_selection.h"

// The drawing mode is kept per kind of environment; nothing but the first lookup sets it.
int qvTextDisplay::LookupOpt(int interactive) const {
  int32_t& opt = interactive ? optInteractive_ : optOther_;
  if (opt == 0) opt = 1;
  return opt;
}

int qvTextDisplay::CutByExtent(unsigned i, const qvRect& extent) const {
  const qvTextDispLine& line = *lines_[i];
  return i > 0 && line.Bottom() > extent.Bottom() && line.Height() / 2 > extent.Bottom() - line.Top();
}

void qvTextDisplay::GfxDraw(qvGfxEnv& env, const qvTextRange* sel) const {
  if (const qvRect* extent = Extent()) GfxDraw(env, *extent, sel);
}

void qvTextDisplay::GfxDraw(qvGfxEnv& env, const qvRect& area, const qvTextRange* sel) const {
  if (!sel) return GfxDraw(env, area, nullptr, nullptr);
  const qvTextSelection selection(*sel);
  GfxDraw(env, area, &selection, nullptr);
}

void qvTextDisplay::GfxDraw(qvGfxEnv& env, const qvRect& area, const qvTextSelection* sel1,
                            const qvTextSelection* sel2) const {
  const int mode = LookupOpt(env.Interactive());
  qvRect paint = area;
  connection_.BeginPaint(env, paint);
  struct PaintBracket {
    const qvTextGfxConnect& connection;
    qvGfxEnv& env;
    ~PaintBracket() { connection.EndPaint(env); }
  } bracket{connection_, env};
  const qvRect* extent = Extent();
  for (unsigned i = 0; i < LineCount(); ++i) {
    if (extent && CutByExtent(i, *extent)) break;
    lines_[i]->GfxDraw(env, area, sel1, sel2, mode);
  }
}

void qvTextDisplay::EnumTextRuns(qvGfxEnv& env, qvGraphicHandler& handler) const {
  const qvRect* extent = Extent();
  if (!extent) return;
  const int mode = LookupOpt(env.Interactive());
  qvTextAttr runAttr(1);
  for (unsigned i = 0; i < LineCount(); ++i) {
    if (CutByExtent(i, *extent)) break;
    lines_[i]->EnumTextRuns(env, *extent, mode, runAttr, handler, 1);
  }
}
