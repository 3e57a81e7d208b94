// qvGfxEnv: attaching the driver, the caret and window notifications, conversions through
// the driver, fitting and the substitute face names.
#include "lib/graphics/env.h"

#include "lib/graphics/driver.h"
#include "lib/graphics/env_private.h"
#include "lib/graphics/scroll.h"

// Passes caret, focus, conversion and fitting requests on to the driver that Driver() supplies,
// and throws kNoDriver when there is none. Work that needs the driver attached runs under an
// EnvAttachment, which pairs DriverAttach with DriverDetach; both share attachCount_, so only the
// outermost pair reaches the driver. Plain conversions go through ValidDriver without attaching.
// Fitting changes the driver's scale and, when asked, invalidates the visible area for a later
// paint. Substitute faces load on the first lookup and are dropped by Refresh.
qvGfxLogoLoader* qvGfxEnv::smpoLogoLoader = nullptr;

qvGfxEnv::qvGfxEnv(int infoEnv)
    : private_(std::make_unique<Private>()),
      background_(std::make_unique<qvGfxFillAttr>(qvGfxAttr::StyleSolid, 100, qvGfxColour(100, 100, 100, 100),
                                                  qvGfxColour(100, 100, 100, 100))),
      infoEnv_(infoEnv) {
  id_.Generate();
}

qvGfxEnv::~qvGfxEnv() = default;

qvGfxDriver* qvGfxEnv::ValidDriver() const {
  qvGfxDriver* d = Driver();
  if (!d) QvExThrow(qvGfxMsg::kNoDriver);
  return d;
}

// The count rises only after Attach and Env return, so an exception from either leaves it
// unchanged. Two nested calls take it from 0 to 1 to 2, and Attach runs once.
qvGfxDriver* qvGfxEnv::DriverAttach() {
  qvGfxDriver* d = ValidDriver();
  if (attachCount_ == 0) {
    d->Attach(infoEnv_);
    d->Env(this);
  }
  ++attachCount_;
  return d;
}

void qvGfxEnv::DriverDetach() {
  if (attachCount_ <= 0) QvExThrow(qvGfxMsg::kNotAttached);
  if (--attachCount_ == 0) ValidDriver()->Detach(infoEnv_);
}

namespace {

// Attached for the life of the holder.
class EnvAttachment {
 public:
  explicit EnvAttachment(qvGfxEnv& env) : env_(env), driver_(env.DriverAttach()) {}
  ~EnvAttachment() {
    try {
      env_.DriverDetach();
    } catch (const qvExFull&) {  // an attach count set back by a handler: nothing to detach
    }
  }
  EnvAttachment(const EnvAttachment&) = delete;
  EnvAttachment& operator=(const EnvAttachment&) = delete;
  qvGfxDriver* operator->() const { return driver_; }

 private:
  qvGfxEnv& env_;
  qvGfxDriver* driver_;
};

}  // namespace

// Clearing the substitutes also resets their loaded flag, so the next SubstituteFont call loads
// the table again.
void qvGfxEnv::Refresh() {
  ValidDriver()->CacheRemoveAll();
  ClearSubstituteFonts();
}

// interactive_ holds 0 until asked, then 1 for yes and 2 for no, so a negative answer is
// remembered too. The driver is attached only for that first question.
int qvGfxEnv::Interactive() {
  if (interactive_ == 0) {
    EnvAttachment driver(*this);
    interactive_ = driver->Interactive() ? 1 : 2;
  }
  return interactive_ == 1;
}

void qvGfxEnv::WindowCaretHide() {
  if (!Interactive()) return;
  ValidDriver()->CaretHide();
  // Remembered for WindowCaretRestore. The repaint loop hides the caret on the driver directly, so
  // this flag keeps its value through a paint.
  caretShown_ = 0;
}

int qvGfxEnv::WindowCaretIsVisible() { return Interactive() ? ValidDriver()->CaretIsVisible() : 0; }

void qvGfxEnv::WindowCaretMove(const qvCoordPair& p) {
  if (Interactive()) ValidDriver()->CaretMove(p);
}

void qvGfxEnv::WindowCaretRestore() {
  if (caretShown_ == 1) WindowCaretShow();
  else WindowCaretHide();
}

void qvGfxEnv::WindowCaretSet(const qvCoordPair& p, const qvUnitSpan& width, const qvUnitSpan& height) {
  if (!Interactive()) return;
  qvGfxDriver* d = ValidDriver();
  d->CaretSize(width, height);
  d->CaretMove(p);
}

void qvGfxEnv::WindowCaretShow() {
  if (!Interactive()) return;
  ValidDriver()->CaretShow();
  caretShown_ = 1;
}

void qvGfxEnv::WindowCaretSize(const qvUnitSpan& width, const qvUnitSpan& height) {
  if (Interactive()) ValidDriver()->CaretSize(width, height);
}

const qvCoordPair& qvGfxEnv::WindowCaretPosition() const { return ValidDriver()->CaretPosition(); }
const qvUnitSpan& qvGfxEnv::WindowCaretWidth() const { return ValidDriver()->CaretWidth(); }
const qvUnitSpan& qvGfxEnv::WindowCaretHeight() const { return ValidDriver()->CaretHeight(); }
void qvGfxEnv::WindowFocus(int on) { ValidDriver()->Focus(on); }
void qvGfxEnv::WindowResolutionChanged() { ValidDriver()->ResolutionChanged(); }

// Paints everything waiting at once, not just this area. Without a handler the areas stay listed.
void qvGfxEnv::WindowPaint(const qvRect& area) {
  InvalidateArea(area, 1);
  PaintInvalidAreas();
}

void qvGfxEnv::WindowPaint() { WindowPaint(qvRect(VisibleArea())); }

int qvGfxEnv::Draw3dEffects() const { return ValidDriver()->Draw3dEffects(); }
void qvGfxEnv::Draw3dEffects(int on) { ValidDriver()->Draw3dEffects(on); }

// The answer is copied while the driver is attached, but into one object for all environments: the
// next call on any of them overwrites what an earlier reference shows.
const qvGfxDevInfo& qvGfxEnv::DevInfo() {
  static qvGfxDevInfo shared;
  EnvAttachment driver(*this);
  shared = driver->DevInfo();
  return shared;
}

double qvGfxEnv::Scale() const { return ValidDriver()->Scale(); }
long qvGfxEnv::DevH(const qvUnitSpan& s) const { return ValidDriver()->DevH(s); }
long qvGfxEnv::DevW(const qvUnitSpan& s) const { return ValidDriver()->DevW(s); }
long qvGfxEnv::DevX(const qvUnitSpan& s) const { return ValidDriver()->DevX(s); }
long qvGfxEnv::DevY(const qvUnitSpan& s) const { return ValidDriver()->DevY(s); }
void qvGfxEnv::DevPoint(const qvCoordPair& p, long* x, long* y) const { ValidDriver()->DevPoint(p, x, y); }
void qvGfxEnv::DevRect(const qvRect& r, long* l, long* t, long* rr, long* b) const { ValidDriver()->DevRect(r, l, t, rr, b); }
qvUnitSpan qvGfxEnv::UnitH(long d) const { return ValidDriver()->UnitH(d); }
qvUnitSpan qvGfxEnv::UnitW(long d) const { return ValidDriver()->UnitW(d); }
qvUnitSpan qvGfxEnv::UnitX(long d) const { return ValidDriver()->UnitX(d); }
qvUnitSpan qvGfxEnv::UnitY(long d) const { return ValidDriver()->UnitY(d); }
qvCoordPair qvGfxEnv::UnitPoint(long x, long y) const { return ValidDriver()->UnitPoint(x, y); }
qvRect qvGfxEnv::UnitRect(long l, long t, long r, long b) const { return ValidDriver()->UnitRect(l, t, r, b); }

long qvGfxEnv::Height() {
  EnvAttachment driver(*this);
  return driver->Height();
}

long qvGfxEnv::Width() {
  EnvAttachment driver(*this);
  return driver->Width();
}

const qvRect& qvGfxEnv::VisibleArea() {
  EnvAttachment driver(*this);
  return driver->VisibleArea();
}

qvUnitSpan qvGfxEnv::HeightInAbsUnits() {
  EnvAttachment driver(*this);
  return driver->HeightInUnits();
}

qvUnitSpan qvGfxEnv::WidthInAbsUnits() {
  EnvAttachment driver(*this);
  return driver->WidthInUnits();
}

void qvGfxEnv::Fit(double scale, const qvCoordPair& origin, int alignment, int invalidate) {
  double before = 0;
  {
    EnvAttachment driver(*this);
    before = driver->Scale();
    driver->Fit(scale, origin, alignment);
  }
  // Objects are adjusted only when the scale changed, so a mere move of the origin skips this
  // step.
  if (vert_ && vert_->ScrollingEnv() && Scale() != before) vert_->ScrollingEnv()->ScrollingObj()->AdjustObjects(this);
  if (invalidate) InvalidateArea(qvRect(VisibleArea()), 1);
}

void qvGfxEnv::FitPage(const qvRect& r) {
  if (r.Width().Value() == 0 || r.Height().Value() == 0) QvExThrow(qvGfxMsg::kFitEmpty);
  const double sx = WidthInAbsUnits() / r.Width(), sy = HeightInAbsUnits() / r.Height();
  // The smaller ratio lets the whole rectangle fit: a surface 8 by 10 and a rectangle 4 by 2 give
  // 2 and 5, so 2 is used.
  Fit(sx < sy ? sx : sy, r.TopLeft(), 5, 1);
}

void qvGfxEnv::FitSides(const qvUnitSpan& left, const qvUnitSpan& right, const qvUnitSpan& top, int alignment) {
  const qvUnitSpan width = right - left;
  if (width.Value() == 0) QvExThrow(qvGfxMsg::kFitEmpty);
  // Only the width decides the scale, so the height plays no part. The mask keeps bits 4 and 8 of
  // the caller's alignment and forces bit 1: 6 becomes 5, 10 becomes 9.
  Fit(WidthInAbsUnits() / width, qvCoordPair(left, top), (alignment & 12) | 1, 1);
}

int qvGfxEnv::PaintExceptions(qvExFull& out) const {
  out = private_->paintExceptions;
  return out.Count() > 0;
}

void qvGfxEnv::PaintExceptionsClear() { private_->paintExceptions = qvExFull(); }

const qvString* qvGfxEnv::SubstituteFont(const qvString& face) const {
  if (!private_->substitutesLoaded) {
    const_cast<qvGfxEnv*>(this)->LoadSubstituteFonts();
    // Set after loading because the base LoadSubstituteFonts clears the table, which resets the
    // flag; set earlier, it would be lost and the next lookup would load again.
    private_->substitutesLoaded = 1;
  }
  const auto* item = private_->substitutes.Lookup(face);
  // Lookup answers the map's default item for a face it lacks, so the item's address tells a miss
  // from a hit.
  return item == &private_->substitutes.DefaultItem() ? nullptr : item->value;
}

void qvGfxEnv::SetSubstituteFont(const qvString& face, const qvString& substitute) {
  private_->substitutes.Insert(face, new qvString(substitute));
}

// Frees the strings before the map forgets their pointers. A pointer got from SubstituteFont is
// dead after this, so callers must not hold one across Refresh.
void qvGfxEnv::ClearSubstituteFonts() const {
  for (uint32_t i = 0; i < private_->substitutes.Count(); ++i) delete private_->substitutes[i]->value;
  private_->substitutes.Clear();
  private_->substitutesLoaded = 0;
}

uint32_t qvGfxEnv::InvalidAreaCount() const { return private_->areas.Count(); }

const qvGfxInvalidArea* qvGfxEnv::InvalidAreaAt(uint32_t i) const { return private_->areas[i]; }
