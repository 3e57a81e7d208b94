// qvGfxDriver: construction, the current attributes, attaching, the offset, angle and
// clip stacks, and the absolute line through a point.
#include "lib/graphics/driver.h"

#include "lib/core/qvexception.h"
#include "lib/graphics/driver_stacks.h"
#include "lib/graphics/env.h"

// Holds the state that drawing calls depend on: four attribute pointers that fall back to shared
// defaults, and three stacks whose top entry is the value in force. Relative pushes are resolved
// to absolute values at once, so a query reads the top and, for a relative answer, subtracts the
// entry below or the current offset. Clip changes also go to the device through SetClipRect.
// Popping an empty stack raises an error, so each pop needs its push.
qvGfxDriver::qvGfxDriver() : stacks_(std::make_unique<Stacks>()) { stacks_->cache.SetGrowBy(kDefaultCacheSize); }

qvGfxDriver::~qvGfxDriver() { CacheRemoveAll(); }

// The pointer is kept, not a copy, so the object must live until another is set, it is released or
// the driver is detached.
void qvGfxDriver::LineAttr(const qvGfxLineAttr* a) { lineAttr_ = a ? a : qvGfxLineAttr::DefaultLine(); }
void qvGfxDriver::FillAttr(const qvGfxFillAttr* a) { fillAttr_ = a ? a : qvGfxFillAttr::DefaultFill(); }
void qvGfxDriver::TextAttr(const qvGfxTextAttr* a) { textAttr_ = a ? a : qvGfxTextAttr::DefaultText(); }
void qvGfxDriver::Font(const qvGfxFont* f) { font_ = f ? f : qvGfxFont::DefaultFont(); }

qvGfxLogo* qvGfxDriver::LoadLogo(const qvFileId&, const qvUnitSpan&, const qvString*) { QvExThrow(qvGfxMsg::kNoLogos); }

qvGfxLogo* qvGfxDriver::LoadLogo(const qvFileId&, const qvUnitSpan*, const qvUnitSpan*, const qvString*) {
  QvExThrow(qvGfxMsg::kNoLogos);
}

void qvGfxDriver::Attach(int infoOnly) {
  // An information-only attach leaves the attribute pointers alone; after a detach they are
  // therefore still null, which CacheRemoveAllButType relies on.
  if (infoOnly) return;
  LineAttr(nullptr);
  FillAttr(nullptr);
  TextAttr(nullptr);
  Font(nullptr);
}

void qvGfxDriver::Detach(int infoOnly) {
  lineAttr_ = nullptr, fillAttr_ = nullptr, textAttr_ = nullptr, font_ = nullptr;
  if (!infoOnly) {
    ClearStacks();
    return;
  }
  // The stacks are emptied directly here because ClearStacks would also set a clip on the device
  // and ask for VisibleArea, which raises an error while no resolution is set.
  stacks_->offsets.SetCount(0);
  stacks_->angles.SetCount(0);
  stacks_->clips.SetCount(0);
}

void qvGfxDriver::ClearStacks() {
  stacks_->offsets.SetCount(0);
  stacks_->angles.SetCount(0);
  stacks_->clips.SetCount(0);
  SetClipRect(VisibleArea());
}

void qvGfxDriver::PushOffset(int relative, const qvCoordPair& offset) {
  qvArray<qvCoordPair>& s = stacks_->offsets;
  // Pushing (1,1) and then (2,0) as relative stores (3,1): Offset(0) answers (3,1) and Offset(1)
  // answers (2,0). On an empty stack a relative offset is stored as given.
  s.Append(relative && s.Count() ? s.Last() + offset : offset);
}

void qvGfxDriver::PopOffset() {
  if (!stacks_->offsets.Count()) QvExThrow(qvGfxMsg::kPopOffset);
  stacks_->offsets.RemoveLast();
}

qvCoordPair qvGfxDriver::Offset(int relative) const {
  const qvArray<qvCoordPair>& s = stacks_->offsets;
  const uint32_t n = s.Count();
  if (n == 0) return {qvUnitSpan(qvUnitSpan::UnitInch, 0), qvUnitSpan(qvUnitSpan::UnitInch, 0)};
  if (relative && n > 1) return s[n - 1] - s[n - 2];
  return s[n - 1];
}

void qvGfxDriver::PushAngle(int relativeAngle, const qvAngle& angle, int relativePoint, const qvCoordPair& point) {
  // The offset is added once, at the push, so offsets pushed later do not move the rotation point.
  const qvCoordPair at = relativePoint ? point + Offset(0) : point;
  qvArray<qvGfxAngleEntry>& s = stacks_->angles;
  s.Append(qvGfxAngleEntry(relativeAngle && s.Count() ? s.Last().Key() + angle : angle, at));
}

void qvGfxDriver::PopAngle() {
  if (!stacks_->angles.Count()) QvExThrow(qvGfxMsg::kPopAngle);
  stacks_->angles.RemoveLast();
}

qvAngle qvGfxDriver::Angle(int relative) const {
  const qvArray<qvGfxAngleEntry>& s = stacks_->angles;
  const uint32_t n = s.Count();
  if (n == 0) return qvAngle();
  if (relative && n > 1) return s[n - 1].Key() - s[n - 2].Key();
  return s[n - 1].Key();
}

qvCoordPair qvGfxDriver::RotationPoint(int relative) const {
  const qvArray<qvGfxAngleEntry>& s = stacks_->angles;
  if (s.Count() == 0) return {qvUnitSpan(qvUnitSpan::UnitInch, 0), qvUnitSpan(qvUnitSpan::UnitInch, 0)};
  const qvCoordPair& top = s[s.Count() - 1].Value();
  // This subtracts the offset in force now, not the one at the push. A point stored as (3,0) reads
  // as (2,0) under offset (1,0) and as (1,0) once the offset is (2,0).
  if (relative && stacks_->offsets.Count()) return top - stacks_->offsets[stacks_->offsets.Count() - 1];
  return top;
}

void qvGfxDriver::PushClipRect(int relative, const qvRect& rect) {
  const qvRect r = relative ? rect + Offset(0) : rect;
  qvArray<qvRect>& s = stacks_->clips;
  // Each entry is already combined with the one below, so the top carries the whole nesting and
  // PopClipRect only has to drop it and apply the new top.
  s.Append(s.Count() ? s.Last() & r : r);
  SetClipRect(ClipRect(0));
}

void qvGfxDriver::PopClipRect() {
  if (!stacks_->clips.Count()) QvExThrow(qvGfxMsg::kPopClip);
  stacks_->clips.RemoveLast();
  SetClipRect(ClipRect(0));
}

qvRect qvGfxDriver::ClipRect(int relative) const {
  const qvArray<qvRect>& s = stacks_->clips;
  if (s.Count() == 0) return VisibleArea();
  const qvRect& top = s[s.Count() - 1];
  if (relative && stacks_->offsets.Count()) return top - stacks_->offsets[stacks_->offsets.Count() - 1];
  return top;
}

const qvCoordPair& qvGfxDriver::RelPosition() const {
  static qvCoordPair shared;
  // The position is stored absolute, so pushing an offset changes this answer without moving it:
  // at (5,5) under offset (3,1) the result is (2,4).
  shared = AbsPosition() - Offset(0);
  return shared;
}

void qvGfxDriver::AbsLine(const qvCoordPair& from, const qvCoordPair& to, DrawMode mode) {
  // A copy is needed, as the getter returns a reference that the moves below may change.
  const qvCoordPair saved = AbsPosition();
  AbsPosition(from);
  AbsLine(to, mode);
  AbsPosition(saved);
}

const qvCoordPair& qvGfxDriver::CaretPosition() const {
  static qvCoordPair zero;
  zero = qvCoordPair();
  return zero;
}

const qvUnitSpan& qvGfxDriver::CaretWidth() const {
  static qvUnitSpan zero;
  zero = qvUnitSpan(qvUnitSpan::DefaultUnits(), 0);
  return zero;
}

// The call is virtual, so a driver that overrides only CaretWidth changes the height as well.
const qvUnitSpan& qvGfxDriver::CaretHeight() const { return CaretWidth(); }

const qvString* qvGfxDriver::SubstituteFont(const qvString& face) const {
  return env_ ? env_->SubstituteFont(face) : nullptr;
}

void qvGfxDriver::ReleaseObject(const qvGfxDevObj* obj, int disconnect) {
  if (obj == lineAttr_) LineAttr(nullptr);
  else if (obj == fillAttr_) FillAttr(nullptr);
  else if (obj == textAttr_) TextAttr(nullptr);
  else if (obj == font_) Font(nullptr);
  // Several entries can name the same object, so the search does not stop at a match. Going
  // backwards, a removal shifts only entries already checked.
  for (uint32_t i = stacks_->cache.Count(); i-- > 0;)
    if (stacks_->cache[i].Key()->DevObj() == obj) CacheRemove(i, disconnect);
}
