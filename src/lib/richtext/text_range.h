// qvTextRange: a stretch of a text stream between two attached positions, the anchor
// (where a selection started) and the loose end; either may come first. After every change
// of an end the earlier end gets PosnHold and the later PosnAdvance, so that text inserted
// at either end, or at an empty range, falls inside the range.
#pragma once

#include <cstdint>

#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"
#include "lib/richtext/text_posn.h"

class qvTextAttr;
class qvTextMkIn;
class qvTextMkOut;

class qvTextRange : public qvObj {
 public:
  // RangeAnchor and RangeLoose name the two stored ends; RangeStart and RangeEnd name them by
  // order in the stream. With the anchor at 9 and the loose end at 4, RangeStart means the loose
  // end and RangeEnd the anchor.
  enum PosnCode : int32_t { RangeAnchor = 0, RangeLoose = 1, RangeStart = 2, RangeEnd = 3 };

  qvTextRange() = default;
  qvTextRange(const qvTextRange& o);
  explicit qvTextRange(qvTextStream* stream);
  qvTextRange(qvTextStream* stream, unsigned a, unsigned b);
  qvTextRange& operator=(const qvTextRange& o);

  qvObj* NewInstance() const override { return new qvTextRange(); }
  uint16_t Type() const override { return qvTextType::kRange; }

  void Associate(qvTextStream* stream);
  void Associate(qvTextStream* stream, unsigned a, unsigned b);
  // Read from the anchor alone; the loose end is not consulted.
  qvTextStream* Stream() const { return anchor_.Stream(); }
  // Looks at the indexes only, so a range without a stream, both ends at 0, is empty as well.
  int IsEmpty() const { return anchor_.Index() == loose_.Index(); }
  // Compares end by end, so direction matters: anchor 2 with loose end 5 differs from anchor 5
  // with loose end 2, though both cover the same stretch.
  bool operator==(const qvTextRange& o) const { return anchor_ == o.anchor_ && loose_ == o.loose_; }
  bool operator!=(const qvTextRange& o) const { return !(*this == o); }

  const qvTextPosn& Position(PosnCode which) const;
  void Position(PosnCode which, unsigned index);
  void Position(PosnCode which, const qvTextPosnBase& p);
  const qvTextPosn& Anchor() const { return Position(RangeAnchor); }
  const qvTextPosn& Loose() const { return Position(RangeLoose); }
  const qvTextPosn& Start() const { return Position(RangeStart); }
  const qvTextPosn& End() const { return Position(RangeEnd); }
  void Anchor(unsigned i) { Position(RangeAnchor, i); }
  void Loose(unsigned i) { Position(RangeLoose, i); }
  void Start(unsigned i) { Position(RangeStart, i); }
  void End(unsigned i) { Position(RangeEnd, i); }
  void Anchor(const qvTextPosnBase& p) { Position(RangeAnchor, p); }
  void Loose(const qvTextPosnBase& p) { Position(RangeLoose, p); }
  void Start(const qvTextPosnBase& p) { Position(RangeStart, p); }
  void End(const qvTextPosnBase& p) { Position(RangeEnd, p); }

  // The unsigned difference cannot wrap as long as End() is the later end: anchor 9 and loose end
  // 4 give 9 - 4 = 5.
  unsigned Count() const { return End().Index() - Start().Index(); }
  unsigned CountText() const { return CountKind(ItemText); }
  unsigned CountField() const { return CountKind(ItemField); }
  unsigned CountEmbed() const { return CountKind(ItemEmbed); }
  int Union(const qvTextRange& other, qvTextRange& out) const;

  void Text(qvString& out, int expandFields) const;
  void Text(qvTextStream& dest) const;
  void Delete(int raw);
  void Replace(char16_t ch, int raw);
  void Replace(const qvString& text, int raw);
  void Replace(const qvTextStream& other, int raw);
  qvTextAttr Attribute() const;
  void Attribute(const qvTextAttr& attr, int exact);
  void Markup(qvTextMkOut& out, const qvTextAttr* base, int startFlag, int expandFields) const;
  void Markup(qvTextMkIn& in);
  int GrabWord();
  int GrabLine();
  int GrabPara();
  void Tighten();
  qvTextPosn CharPosition(long n) const;
  qvTextRange CharRange(long n, long count) const;
  void Invalidate(qvGfxEnv& env, int flag) const;

 private:
  unsigned CountKind(qvTextItemCode kind) const;
  // The start and end ends, mutable.
  qvTextPosn& StartRef() { return AnchorIsStart() ? anchor_ : loose_; }
  // A reference to the stored end itself. Moving it can swap which end is the earlier one, so look
  // it up again after a change instead of keeping the reference.
  qvTextPosn& EndRef() { return AnchorIsStart() ? loose_ : anchor_; }
  // The order is worked out at each call rather than stored. StartRef and EndRef both depend on
  // it, so that between edits they name different ends even when the range is empty.
  int AnchorIsStart() const;
  void Reconcile();

  // Both ends are attached positions, so edits of the stream move them. When the stream is
  // destroyed it clears them, which leaves the range empty with a null Stream().
  qvTextPosn anchor_;
  qvTextPosn loose_;
};
