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
  qvTextPosnBase at(selection_.Stream(), 0, qvTextPosnBase::PosnAdvance);
  if (!at.CaretPos(point)) return 0;
  MoveComplete(at, extend);
  return 1;
}

void qvTextEditor::GrabWord() {
  qvTextRange r(selection_);
  r.GrabWord();
  MoveComplete(r);
}

void qvTextEditor::GrabLine() {
  qvTextRange r(selection_);
  r.GrabLine();
  MoveComplete(r);
}

void qvTextEditor::GrabPara() {
  qvTextRange r(selection_);
  r.GrabPara();
  MoveComplete(r);
}

void qvTextEditor::GrabAll() { MoveComplete(qvTextRange(selection_.Stream())); }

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

void qvTextEditor::AttributeSet(const qvTextAttr& attr) {
  EditStart();
  selection_.Attribute(attr, 0);
  EditComplete(1);
}

void qvTextEditor::Replace(unsigned short ch) {
  EditStart();
  selection_.Replace(static_cast<char16_t>(ch), 0);
  EditComplete(0);
}

void qvTextEditor::Replace(const qvString& text) {
  EditStart();
  selection_.Replace(text, 0);
  EditComplete(0);
}

void qvTextEditor::Replace(const qvTextStream& text) {
  EditStart();
  selection_.Replace(text, 0);
  EditComplete(0);
}

void qvTextEditor::ReplacePara() {
  EditStart();
  selection_.Delete(0);
  qvTextPosnBase at(selection_.Anchor());
  at.InsertPara();
  EditComplete(0);
}

void qvTextEditor::DeleteChar(int forward) {
  EditStart();
  qvTextPosnBase at(selection_.Loose());
  if (forward) at.DeleteAhead(1, 0);
  else at.DeleteBack(1, 0);
  EditComplete(0);
}

void qvTextEditor::DeleteWord(int) {
  GrabWord();
  DeleteSelect();
}

void qvTextEditor::DeleteLine(int) {
  GrabLine();
  DeleteSelect();
}

void qvTextEditor::DeletePara(int) {
  GrabPara();
  DeleteSelect();
}

void qvTextEditor::DeleteAll(int) {
  GrabAll();
  DeleteSelect();
}

void qvTextEditor::DeleteSelect() {
  EditStart();
  selection_.Delete(0);
  EditComplete(0);
}
