// The barcode element drawers: a short-lived object a symbology's Draw builds on the stack
// for one pass over its symbol. It walks left to right, keeps the advance, fills each bar
// as a rectangle through the environment's driver, keeps the lowest bar bottom and places
// the human-readable text. A pass without environment attaches no driver, draws nothing
// and only measures; it gives the same width and height as a drawing pass.
//
// Coordinates are relative to the driver's current offset: x from 0 at the first element
// to the right, y from 0 at the top of the symbol downwards. No quiet zone is reserved.
//
//   qvBcDrawWidth      bars and spaces by width index under a text code (bc_layout.h has
//                      the table of tops, bottoms and the text's place)
//   qvBcDrawHeight     postal bars by height index, standing on the tallest bar's foot
//   qvBcDrawWidthEan   EAN-13, and its kinds qvBcDrawWidthEan8 and qvBcDrawWidthUpc: bars
//                      drawn down to a given bottom (data bars to the bar height, guard
//                      bars to the guard height), the guard marks and the digit groups
//
// Bars are filled with the barcode's fill attribute, or black when it has none.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/qvunitspan.h"
#include "lib/textlayout/bc_elements.h"
#include "lib/textlayout/bc_layout.h"

class qvBarcode;
class qvBcVarHeight;
class qvBcVarWidth;
class qvGfxDriver;
class qvGfxEnv;
class qvGfxFillAttr;
class qvGfxFontMapper;
class qvTextDisplay;
class qvTextStream;

class qvBcDraw1D {
 public:
  qvBcDraw1D(qvBarcode* barcode, qvGfxEnv* env);
  qvBcDraw1D(const qvBcDraw1D&) = delete;
  qvBcDraw1D& operator=(const qvBcDraw1D&) = delete;
  // Detaches the driver when one was attached, its fill selected back.
  virtual ~qvBcDraw1D();

  // The advance so far, and the symbol height (here the lowest bottom drawn).
  virtual qvUnitSpan Width() const { return advance_; }
  virtual qvUnitSpan Height() const { return lowest_; }

  // A rectangle w wide from top to bottom at the advance (filled only with an
  // environment); then the advance grows by w.
  void DrawElement(const qvUnitSpan& w, const qvUnitSpan& top, const qvUnitSpan& bottom);
  void Advance(const qvUnitSpan& w) { advance_ += w; }
  // Attached on the first call, with the bar fill selected; none without environment.
  qvGfxDriver* Driver();
  qvGfxEnv* Env() const { return env_; }
  const qvUnitSpan& Advanced() const { return advance_; }

 protected:
  // Pushes offset (x, y) onto the driver relative to the current one, draws the display
  // and pops the offset again, also when drawing raises.
  void DrawDisplayAt(qvTextDisplay* display, const qvUnitSpan& x, const qvUnitSpan& y);

 private:
  qvBarcode* barcode_;
  qvGfxEnv* env_;
  qvGfxDriver* driver_ = nullptr;
  const qvGfxFillAttr* previousFill_ = nullptr;
  const qvGfxFillAttr* barFill_ = nullptr;
  qvUnitSpan advance_{qvUnitSpan::UnitInch, 0};
  qvUnitSpan lowest_{qvUnitSpan::UnitInch, 0};
  std::unique_ptr<qvGfxFillAttr> ownFill_;
};

class qvBcDrawWidth : public qvBcDraw1D {
 public:
  // width is the symbol width the text is centred on (zero when only measuring).
  qvBcDrawWidth(qvBcVarWidth* barcode, qvGfxEnv* env, const qvUnitSpan& width);

  qvUnitSpan Height() const override { return Span(layout_.height); }
  // A bar of BarWidth(i): from the bar-at-text top to bottom when it meets the text
  // (touching its edge counts), else the ordinary top and bottom.
  void DrawBar(unsigned i);
  void DrawSpace(unsigned i);
  // The valid label at its place, with an environment and a text code other than 0.
  void DrawText();
  // Ordinary bar bottom minus top.
  qvUnitSpan BarLength() const { return Span(layout_.bottom - layout_.top); }
  // Bars and spaces of an element sequence in turn (marks and guard bars do not occur).
  void Draw(const qvbc::Elements& elements);

  const qvbc::BarLayout& Layout() const { return layout_; }

 private:
  static qvUnitSpan Span(int32_t units) { return qvUnitSpan(qvUnitSpan::UnitInch, units); }

  qvBcVarWidth* barcode_;
  qvUnitSpan width_;
  qvbc::BarLayout layout_;
};

class qvBcDrawHeight : public qvBcDraw1D {
 public:
  qvBcDrawHeight(qvBcVarHeight* barcode, qvGfxEnv* env);

  // BarHeight(1), the height the symbol reports.
  qvUnitSpan Height() const override { return reported_; }
  // A bar of BarWidth() from (tallest − BarHeight(i)) down to the tallest bar's foot.
  void DrawBar(unsigned i);
  void DrawSpace();
  // Bars by height index and spaces in turn.
  void Draw(const qvbc::Elements& elements);

 private:
  qvBcVarHeight* barcode_;
  qvUnitSpan tallest_;
  qvUnitSpan reported_;
  qvUnitSpan barWidth_;
};

class qvBcDrawWidthEan : public qvBcDraw1D {
 public:
  // width is the symbol width, guardHeight the bottom of the guard bars.
  qvBcDrawWidthEan(qvBcVarWidth* barcode, qvGfxEnv* env, const qvUnitSpan& width, const qvUnitSpan& guardHeight);

  // The lowest DrawBarTo bottom plus G / 2 (EAN-13), G / 10 (EAN-8, UPC-A).
  qvUnitSpan Height() const override { return lowestBar_ + guard_ / TextRoomDivisor(); }
  // The advance becomes guard mark n (1 to 4); other values do nothing.
  void Mark(unsigned n);
  qvUnitSpan MarkAt(unsigned n) const { return n >= 1 && n <= 4 ? marks_[n - 1] : qvUnitSpan(qvUnitSpan::UnitInch, 0); }
  // A bar of BarWidth(i) from 0 down to bottom.
  void DrawBarTo(unsigned i, const qvUnitSpan& bottom);
  void DrawSpace(unsigned i);
  // The digit groups of text (the valid field) between the guard marks; the font mapper
  // is not used.
  virtual void DrawDigits(qvTextStream& text, qvGfxFontMapper* mapper);
  // Characters first to last − 1 of text as a label justified justification (1 left,
  // 2 centre, 3 right) at (x, G − G / 10 − y).
  void DrawTextPart(qvTextStream& text, qvGfxFontMapper* mapper, unsigned first, unsigned last, const qvUnitSpan& x,
                    const qvUnitSpan& y, int justification);
  // Data bars to barHeight, guard bars to the guard height, marks and spaces.
  void Draw(const qvbc::Elements& elements, const qvUnitSpan& barHeight);

  const qvUnitSpan& SymbolWidth() const { return width_; }
  const qvUnitSpan& GuardHeight() const { return guard_; }

 protected:
  virtual int32_t TextRoomDivisor() const { return 2; }

 private:
  qvBcVarWidth* barcode_;
  qvUnitSpan width_;
  qvUnitSpan lowestBar_{qvUnitSpan::UnitInch, 0};
  qvUnitSpan guard_;
  qvUnitSpan marks_[4];
};

class qvBcDrawWidthEan8 : public qvBcDrawWidthEan {
 public:
  using qvBcDrawWidthEan::qvBcDrawWidthEan;
  void DrawDigits(qvTextStream& text, qvGfxFontMapper* mapper) override;

 protected:
  int32_t TextRoomDivisor() const override { return 10; }
};

class qvBcDrawWidthUpc : public qvBcDrawWidthEan {
 public:
  using qvBcDrawWidthEan::qvBcDrawWidthEan;
  void DrawDigits(qvTextStream& text, qvGfxFontMapper* mapper) override;

 protected:
  int32_t TextRoomDivisor() const override { return 10; }
};
