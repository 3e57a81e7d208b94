// The editor's commands: moves, selecting by unit, what the selection holds, and edits.
#include "lib/richtext/attr.h"
#include "lib/richtext/text_stream.h"
#include "lib/textlayout/editor.h"

// A copy of the loose end moved; the selection follows whether or not the move was
// possible (then it is only tightened).
int qvTextEditor::Moved(int (qvTextPosnBase::*move)(), int extend) {
  qvTextPosnBase at(selection_.Loose());
  const int result = (at.*move)();
  MoveComplete(at, extend);
  return result;
}

int qvTextEditor::MoveChar(int forward, int extend) {
  return Moved(forward ? &qvTextPosnBase::NextUserPosn : &qvTextPosnBase::PrevUserPosn, extend);
}

int qvTextEditor::MoveWord(int forward, int extend) {
  return Moved(forward ? &qvTextPosnBase::NextWord : &qvTextPosnBase::PrevWord, extend);
}

int qvTextEditor::MoveLine(int forward, int extend) {
  return Moved(forward ? &qvTextPosnBase::Down : &qvTextPosnBase::Up, extend);
}

int qvTextEditor::MovePara(int forward, int extend) {
  return Moved(forward ? &qvTextPosnBase::NextPara : &qvTextPosnBase::PrevPara, extend);
}

int qvTextEditor::MoveAll(int whole, int toEnd, int extend) {
  if (!whole) return Moved(toEnd ? &qvTextPosnBase::End : &qvTextPosnBase::Start, extend);
  qvTextPosnBase at(selection_.Loose());
  if (toEnd) at.Last();
  else at.First();
  MoveComplete(at, extend);
  return 1;
}

int qvTextEditor::MoveTo(const qvCoordPair& p, int extend) {
  qvCoordPair point(p);
  AbsToRel(env_, point);
  // Index 0 is only a starting value that names the stream; CaretPos moves the position to the
  // point. When extend is 0 it may end in another stream, and MoveComplete then puts an empty
  // selection there.
  qvTextPosnBase at(selection_.Stream(), 0, qvTextPosnBase::PosnAdvance);
  // A click may enter or leave a field; an extended selection stays in its own stream.
  if (!at.CaretPos(point, extend)) return 0;
  MoveComplete(at, extend);
  return 1;
}

// The grab works on a copy, so selection_ still holds the old range when MoveComplete has the
// difference repainted. The grab's own result is dropped: the selection is tightened and the caret
// refreshed either way.
void qvTextEditor::Grabbed(int (qvTextRange::*grab)()) {
  qvTextRange r(selection_);
  (r.*grab)();
  MoveComplete(r);
}

void qvTextEditor::GrabWord() { Grabbed(&qvTextRange::GrabWord); }
void qvTextEditor::GrabLine() { Grabbed(&qvTextRange::GrabLine); }
void qvTextEditor::GrabPara() { Grabbed(&qvTextRange::GrabPara); }
void qvTextEditor::GrabAll() { MoveComplete(qvTextRange(selection_.Stream())); }

// The corner is in the text's own coordinates: unlike ShowCaret, this does not pass it through
// RelToAbs.
void qvTextEditor::SelectStart(qvCoordPair& out) const {
  qvRect caret;
  selection_.Start().CaretPos(caret);
  out = caret.TopLeft();
}

void qvTextEditor::SelectEnd(qvCoordPair& out) const {
  qvRect caret;
  selection_.End().CaretPos(caret);
  out = caret.BottomRight();
}

void qvTextEditor::AttributeGet(qvTextAttr& out) const { out = selection_.Attribute(); }

// Keeping the selection lets a host apply several attributes in a row to the same text.
void qvTextEditor::AttributeSet(const qvTextAttr& attr) {
  Edit(1, [&] { selection_.Attribute(attr, 0); });
}

void qvTextEditor::Replace(unsigned short ch) {
  Edit(0, [&] { selection_.Replace(static_cast<char16_t>(ch), 0); });
}

void qvTextEditor::Replace(const qvString& text) {
  Edit(0, [&] { selection_.Replace(text, 0); });
}

void qvTextEditor::Replace(const qvTextStream& text) {
  Edit(0, [&] { selection_.Replace(text, 0); });
}

// Deleting and inserting share one Edit, so OnTextChanged is called once for both. The deletion
// goes first: with items 3 to 6 selected, the anchor is then at 3 and the paragraph end goes in
// there.
void qvTextEditor::ReplacePara() {
  Edit(0, [&] {
    selection_.Delete(0);
    qvTextPosnBase at(selection_.Anchor());
    at.InsertPara();
  });
}

// Only the loose end counts, so text selected on its other side stays, and EditComplete then
// collapses the selection. A host whose delete key should remove a selection calls DeleteSelect
// for that case.
void qvTextEditor::DeleteChar(int forward) {
  Edit(0, [&] {
    qvTextPosnBase at(selection_.Loose());
    if (forward) at.DeleteAhead(1, 0);
    else at.DeleteBack(1, 0);
  });
}

// The argument is not read, so these four have no direction. Each makes its unit the selection
// first, as a full move with repaint and caret, and then deletes it as an edit.
void qvTextEditor::DeleteWord(int) { GrabWord(), DeleteSelect(); }
void qvTextEditor::DeleteLine(int) { GrabLine(), DeleteSelect(); }
void qvTextEditor::DeletePara(int) { GrabPara(), DeleteSelect(); }
void qvTextEditor::DeleteAll(int) { GrabAll(), DeleteSelect(); }

void qvTextEditor::DeleteSelect() {
  Edit(0, [&] { selection_.Delete(0); });
}
