// qvTextEditor: the editing controller over one text stream. It holds a selection (a range
// with an anchor and a loose end) and optionally the graphic environment its caret shows
// in, and offers an editor's commands as operations: caret and selection moves, selecting
// by word, line, paragraph or all, replacing, deleting, attributes, indentation and
// picking a point. It repaints the selection's difference through the stream's display,
// places the window caret, and hears when the text's extent changed. It handles no
// keyboard, mouse or clipboard event itself: the host maps its input to these commands and
// moves text between the clipboard and the editor with SelectText and Replace. A host
// derives from it to convert coordinates, rotate the caret and hear about text changes.
//
// Every command that moves the selection ends by tightening the new selection, repainting
// the difference from the old one and refreshing the caret. An edit saves the display's
// extent, changes the text, collapses the selection to its end (except AttributeSet),
// reports whether the extent changed (OnTextChanged) and refreshes the caret. The caret is
// shown only while updating is on, an environment is set, the stream has a display and the
// selection is empty; a non-empty selection hides it and scrolls its loose end into view.
#pragma once

#include <cstdint>

#include "lib/core/qvgeometry.h"
#include "lib/core/qvstring.h"
#include "lib/richtext/text_range.h"

class qvGfxEnv;
class qvTextAttr;
class qvTextStream;
class qvTextStreamDisplay;

class qvTextEditor {
 public:
  qvTextEditor() = default;
  explicit qvTextEditor(qvGfxEnv* env) : env_(env) {}
  // Selection, environment and updating copied; the saved extent starts empty.
  qvTextEditor(const qvTextEditor& o);
  // All of the stream (whole) or a caret at its end.
  qvTextEditor(qvTextStream* stream, qvGfxEnv* env, int whole);
  qvTextEditor(const qvTextRange& range, qvGfxEnv* env);
  qvTextEditor(const qvTextPosnBase& at, qvGfxEnv* env);
  // Copies the saved extent too.
  qvTextEditor& operator=(const qvTextEditor& o);
  // Hides the caret it showed.
  virtual ~qvTextEditor();

  virtual qvTextEditor* Clone() const { return new qvTextEditor(*this); }
  // After an edit; by default the display hears it (qvTextStreamDisplay::OnChange).
  virtual void OnTextChanged(int extentChanged);
  // Between the host's absolute coordinates and the text's; unchanged by default.
  virtual void RelToAbs(qvGfxEnv*, qvCoordPair&) {}
  virtual void AbsToRel(qvGfxEnv*, qvCoordPair&) {}
  // The angle the host draws the text at; none by default.
  virtual const qvAngle& CaretRotation() const;
  virtual void ShowCaret();

  void GfxEnv(qvGfxEnv* env) { env_ = env; }
  qvGfxEnv* GfxEnv() const { return env_; }
  const qvTextRange& Range() const { return selection_; }
  void Range(const qvTextRange& r) { Associate(r); }
  // Off: no selection repaint and no caret (the caret is hidden).
  void UpdateDisplay(int on);
  int UpdateDisplay() const { return update_; }

  // Selection setters.
  void Associate(qvTextStream* stream, int whole);
  void Associate(const qvTextRange& range);
  void Associate(const qvTextPosnBase& at);
  // Items a to b of the current stream.
  void Associate(unsigned a, unsigned b);

  // Moves of the loose end (the anchor follows unless extend); 1 when the move was
  // possible. Repeated line moves keep the column the first one started in (the
  // position keeps it; any other move drops it).
  int MoveChar(int forward, int extend);
  int MoveWord(int forward, int extend);
  int MoveLine(int forward, int extend);
  int MovePara(int forward, int extend);
  // whole: to the stream's end or start (always possible); else the display line's.
  int MoveAll(int whole, int toEnd, int extend);
  // To the caret position nearest a point in the host's coordinates; 0 (the selection
  // unchanged) when the point is on no line.
  int MoveTo(const qvCoordPair& p, int extend);

  void GrabWord();
  void GrabLine();
  void GrabPara();
  void GrabAll();

  unsigned SelectCount() const { return selection_.CountText(); }
  // As plain text (fields' text included) or as rich text.
  void SelectText(qvString& out) const { selection_.Text(out, 1); }
  void SelectText(qvTextStream& out) const { selection_.Text(out); }
  // The top-left corner of the caret at the selection's start, the bottom-right one of
  // the caret at its end.
  void SelectStart(qvCoordPair& out) const;
  void SelectEnd(qvCoordPair& out) const;
  void AttributeGet(qvTextAttr& out) const;

  // Edits.
  void AttributeSet(const qvTextAttr& attr);
  void Replace(unsigned short ch);
  void Replace(const qvString& text);
  void Replace(const qvTextStream& text);
  // The selection replaced by a paragraph end.
  void ReplacePara();
  // One unit after or before the loose end (a selection is not deleted by this command).
  void DeleteChar(int forward);
  void DeleteWord(int);
  void DeleteLine(int);
  void DeletePara(int);
  void DeleteAll(int);
  void DeleteSelect();
  // Each paragraph of the selection to its next tab stop, or back to its previous one
  // (nothing at all when any of them is at the margin already).
  void IndentAdd();
  void IndentRemove();

 protected:
  // Collapses the selection to its end.
  void Complete();
  // The display's extent when the last edit began.
  const qvRect& SavedExtent() const { return savedExtent_; }

 private:
  qvTextStreamDisplay* Display() const;
  int Shows() const { return update_ && env_ && Display(); }
  // The loose end moved to at; the anchor follows unless extend.
  void MoveComplete(const qvTextPosnBase& at, int extend);
  void MoveComplete(const qvTextRange& range);
  int Moved(int (qvTextPosnBase::*move)(), int extend);
  void Grabbed(int (qvTextRange::*grab)());
  void EditStart();
  void EditComplete(int keep);
  // EditStart, the change, EditComplete(keep).
  template <class Change>
  void Edit(int keep, Change&& change) {
    EditStart();
    change();
    EditComplete(keep);
  }
  // The next paragraph of the selection into range (the first when range has no stream);
  // 0 after the last.
  int NextPara(qvTextRange& range);
  // Whether any paragraph of the selection is at the zero margin.
  int AnyAtMargin();
  void Indent(int add);

  qvTextRange selection_;
  qvGfxEnv* env_ = nullptr;
  int32_t update_ = 1;
  qvRect savedExtent_;
};
