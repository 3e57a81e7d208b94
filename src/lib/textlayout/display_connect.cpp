// The text display's side of its connection: a display shown in a scrolling view, the
// line count and horizontal bounds reported after a format, and scroll requests.
#include "lib/textlayout/disp_str.h"
#include "lib/textlayout/display.h"
#include "lib/textlayout/scroller.h"

qvTextDisplay::qvTextDisplay(qvTextScroller* scroller, qvGfxEnv* env) : connection_(scroller), env_(env) {}

void qvTextDisplay::UpdateConnect() {
  const qvRect* extent = Extent();
  const qvUnitSpan zero(qvUnitSpan::UnitInch, 0);
  connection_.OnUpdate(LineCount(), extent ? extent->Left() : zero, extent ? extent->Right() : zero);
}

void qvTextDisplay::ScrollTo(qvGfxEnv& env, const qvTextPosnBase& at) { connection_.ScrollTo(at, env); }

void qvTextDisplay::DetachScroller() {
  qvTextScroller* s = connection_.Scroller();
  if (s && s->Display() == this) s->Display(nullptr);
}
