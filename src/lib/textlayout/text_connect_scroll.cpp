// The text connection's text-scroller side: the display it serves, the reports after a
// format and scrolling a position into view. Without a text scroller each does nothing.
#include "lib/textlayout/display.h"
#include "lib/textlayout/scroller.h"
#include "lib/textlayout/text_connect.h"

void qvTextGfxConnect::Display(qvTextDisplay* d) {
  display_ = d;
  textDisplay_ = d;
  if (scroller_) scroller_->Display(d);
}

void qvTextGfxConnect::Scroller(qvTextScroller* s) {
  scroller_ = s;
  view_ = s;
  if (s) s->Display(textDisplay_);
}

void qvTextGfxConnect::OnUpdate(unsigned lines, const qvUnitSpan& left, const qvUnitSpan& right) const {
  if (scroller_) scroller_->OnUpdate(lines, left, right);
}

void qvTextGfxConnect::ScrollTo(const qvTextPosnBase& at, qvGfxEnv& env) const {
  if (scroller_) scroller_->ScrollTo(at, env);
}
