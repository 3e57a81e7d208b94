// What a stream, its positions, ranges and undo recorder ask of the display that shows the
// stream, and what an embedded object asks of the connections that show it. The text
// display of the layout implements qvTextStreamDisplay, its embedded-object connections
// qvTextEmbedConnectBase; everything here works without either (tests record the calls).
#pragma once

#include "lib/core/qvgeometry.h"
#include "lib/graphics/connect.h"

class qvGfxEnv;
class qvTextPosnBase;
class qvTextRange;
class qvTextStream;

class qvTextStreamDisplay {
 public:
  virtual ~qvTextStreamDisplay() = default;

  // Formats again; 0 when the text no longer fits.
  virtual int Update() = 0;
  // Formatting waits while the count is raised; the last pop formats once.
  virtual void PushSuppressFormat() = 0;
  virtual void PopSuppressFormat() = 0;
  // n characters or embedded objects inserted at index; 0 when the text no longer fits.
  virtual int UpdateInsert(qvTextStream* stream, unsigned index, unsigned n) = 0;
  // Some other unit (attribute, field, mark, indent, a stream) inserted at index.
  virtual int UpdateOther(qvTextStream* stream, unsigned index) = 0;
  virtual void UpdateDelete(qvTextStream* stream, unsigned index, unsigned n) = 0;
  // The stream goes: the display lets go of it.
  virtual void Detach(qvTextStream* stream) = 0;
  // The formatted extent, or none before formatting.
  virtual const qvRect* Extent() const = 0;
  // After undo, redo or an edit not recorded: whether the extent changed.
  virtual void OnChange(int changed) = 0;

  // Caret queries: 1 and the index of the caret one line up or down, or at the start or
  // end of the caret's line; the display keeps the position's caret column.
  virtual int CaretUp(qvTextPosnBase& at, unsigned& index) = 0;
  virtual int CaretDown(qvTextPosnBase& at, unsigned& index) = 0;
  virtual int CaretStart(qvTextPosnBase& at, unsigned& index) = 0;
  virtual int CaretEnd(qvTextPosnBase& at, unsigned& index) = 0;
  virtual int IsAtStart(const qvTextPosnBase& at) = 0;
  // The caret index nearest to a point and the stream it belongs to: the innermost field
  // whose text lies under the point, else the displayed stream; 0 when there is none.
  virtual int CaretPos(const qvCoordPair& point, qvTextStream*& stream, unsigned& index) = 0;
  // The caret index of one given stream nearest to a point; 0 when there is none.
  virtual int CaretPos(const qvTextStream* stream, const qvCoordPair& point, unsigned& index) const = 0;
  // The caret rectangle of a position; 0 (out untouched) when no line holds it.
  virtual int CaretRect(const qvTextPosnBase& at, qvRect& out) = 0;
  // Repaints a range (and, when given, a second one).
  virtual void UpdateSelected(qvGfxEnv* env, const qvTextRange& range, const qvTextRange* other, int flag) = 0;
  // Scrolls the position into view through the display's graphic connection.
  virtual void ScrollTo(qvGfxEnv& env, const qvTextPosnBase& at) = 0;
};

// A connection of a display line to an embedded object it shows.
class qvTextEmbedConnectBase : public qvGfxConnect {
 public:
  // The display's extent, or none.
  virtual const qvRect* DispExtent() const = 0;
};
