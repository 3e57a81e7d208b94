// The editor's state: construction, the selection setters, how a move and an edit
// complete, and the caret.
#include "lib/textlayout/editor.h"

#include "lib/graphics/env.h"
#include "lib/richtext/stream_display.h"
#include "lib/richtext/text_stream.h"

qvTextEditor::qvTextEditor(const qvTextEditor& o) : selection_(o.selection_), env_(o.env_), update_(o.update_) {}

// env_ is set before Associate runs, because Associate ends in ShowCaret, which does nothing
// without an environment. Inside a constructor virtual calls reach this class's own versions, so a
// derived editor's RelToAbs and CaretRotation first take effect at the next caret refresh.
qvTextEditor::qvTextEditor(qvTextStream* stream, qvGfxEnv* env, int whole) : env_(env) { Associate(stream, whole); }

qvTextEditor::qvTextEditor(const qvTextRange& range, qvGfxEnv* env) : env_(env) { Associate(range); }

qvTextEditor::qvTextEditor(const qvTextPosnBase& at, qvGfxEnv* env) : env_(env) { Associate(at); }

qvTextEditor& qvTextEditor::operator=(const qvTextEditor& o) {
  if (this == &o) return *this;
  selection_ = o.selection_;
  env_ = o.env_;
  update_ = o.update_;
  savedExtent_ = o.savedExtent_;
  return *this;
}

qvTextEditor::~qvTextEditor() {
  if (update_ && env_) env_->WindowCaretHide();
}

void qvTextEditor::OnTextChanged(int extentChanged) {
  if (qvTextStreamDisplay* d = Display()) d->OnChange(extentChanged);
}

const qvAngle& qvTextEditor::CaretRotation() const {
  static const qvAngle none;
  return none;
}

void qvTextEditor::UpdateDisplay(int on) {
  update_ = on;
  if (on) ShowCaret();
  else if (env_) env_->WindowCaretHide();
}

qvTextStreamDisplay* qvTextEditor::Display() const {
  return selection_.Stream() ? selection_.Stream()->Display() : nullptr;
}

void qvTextEditor::Associate(qvTextStream* stream, int whole) {
  const unsigned end = stream ? stream->Total() : 0;
  MoveComplete(whole ? qvTextRange(stream) : qvTextRange(stream, end, end));
}

void qvTextEditor::Associate(const qvTextRange& range) { MoveComplete(range); }

void qvTextEditor::Associate(const qvTextPosnBase& at) { MoveComplete(qvTextRange(at.Stream(), at.Index(), at.Index())); }

void qvTextEditor::Associate(unsigned a, unsigned b) { MoveComplete(qvTextRange(selection_.Stream(), a, b)); }

void qvTextEditor::MoveComplete(const qvTextPosnBase& at, int extend) {
  // A range lies in one stream: a position in another one becomes the caret there.
  if (at.Stream() != selection_.Stream()) return MoveComplete(qvTextRange(at.Stream(), at.Index(), at.Index()));
  // With the anchor at 2 and the loose end at 5, a move to 8 gives 2 to 8 when extending and an
  // empty range at 8 otherwise.
  qvTextRange range(selection_);
  range.Loose(at);
  if (!extend) range.Anchor(at);
  MoveComplete(range);
}

void qvTextEditor::MoveComplete(const qvTextRange& range) {
  qvTextRange now(range);
  now.Tighten();
  // The display needs the old range and the new one together, so this runs while selection_ still
  // holds the old. ShowCaret reads selection_ and therefore comes after the assignment.
  if (Shows()) Display()->UpdateSelected(env_, selection_, &now, 0);
  selection_ = now;
  ShowCaret();
}

// Changes the range only, with no repaint or caret refresh; EditComplete does both afterwards.
void qvTextEditor::Complete() { selection_.Start(selection_.End()); }

void qvTextEditor::EditStart() {
  selection_.Tighten();
  const qvTextStreamDisplay* d = Display();
  if (d && d->Extent()) savedExtent_ = *d->Extent();
}

// The collapsed selection is repainted where it differs from the one the edit began with,
// so no highlight stays on text that is no longer selected.
void qvTextEditor::EditComplete(int keep) {
  if (!keep) {
    const qvTextRange before(selection_);
    Complete();
    if (Shows() && before.Stream() == selection_.Stream()) Display()->UpdateSelected(env_, before, &selection_, 0);
  }
  const qvTextStreamDisplay* d = Display();
  // Without a display or an extent this is 0: the edit is still reported, but as one that left the
  // extent alone.
  const int changed = d && d->Extent() && *d->Extent() != savedExtent_;
  OnTextChanged(changed);
  ShowCaret();
}

void qvTextEditor::ShowCaret() {
  if (!Shows()) return;
  if (selection_.Anchor().Index() != selection_.Loose().Index()) {
    env_->WindowCaretHide();
    selection_.Loose().ScrollTo(*env_);
    return;
  }
  qvRect caret;
  selection_.Anchor().CaretPos(caret);
  const int32_t d = CaretRotation().Degrees();
  if (d != 0) {
    // The rotated caret becomes a bar along one edge of its rotated box.
    const qvUnitSpan zero(qvUnitSpan::UnitInch, 0);
    caret.Rotate(qvCoordPair(zero, zero), CaretRotation());
    // Each quarter of the circle keeps another edge: up to 45 or from 315 degrees the right one,
    // then the top below 135, the left up to 225 and the bottom after that. At 90 the bottom right
    // corner moves onto the top right one, which leaves a flat bar of zero height.
    if (d <= 45 || d >= 315) caret.TopLeft(caret.TopRight());
    else if (d < 135) caret.BottomRight(caret.TopRight());
    else if (d <= 225) caret.BottomRight(caret.BottomLeft());
    else caret.TopLeft(caret.BottomLeft());
  }
  qvCoordPair at = caret.TopLeft();
  // Only the corner goes through RelToAbs; the size is passed on as measured. Showing comes last,
  // so the caret appears with its size and place already set.
  RelToAbs(env_, at);
  env_->WindowCaretSize(caret.Width(), caret.Height());
  env_->WindowCaretMove(at);
  env_->WindowCaretShow();
  selection_.Loose().ScrollTo(*env_);
}
