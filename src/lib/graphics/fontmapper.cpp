// qvGfxFontMapper: requests as typefaces, realised by the device or matched in the pool.
#include "lib/graphics/fontmapper.h"

#include <memory>

#include "lib/core/qvexception.h"
#include "lib/graphics/driver.h"
#include "lib/graphics/env.h"
#include "lib/graphics/pool.h"

// Turns each kind of font request into a temporary typeface and passes it to one private Map,
// which returns a font held by the pool. The pool's environment takes precedence there, then the
// mapper's own, whose driver reconciles the font; with neither, the pool's typefaces are matched.
// A pool must be set before any request is mapped.
void qvGfxFontMapper::AttrPool(qvGfxAttrPool* pool) {
  if (!pool || (env_ && pool->Env() && pool->Env() != env_)) QvExThrow(qvGfxMsg::kMapperNoPool);
  pool_ = pool;
  if (!env_) env_ = pool->Env();
}

qvGfxAttrPool* qvGfxFontMapper::ValidPool() const {
  if (!pool_) QvExThrow(qvGfxMsg::kMapperNoPool);
  // Env can replace the environment after the pool was accepted, so the pair is checked again,
  // here by type and not by identity.
  if (env_ && pool_->Env() && env_->Type() != pool_->Env()->Type()) QvExThrow(qvGfxMsg::kMapperEnvClass);
  return pool_;
}

const qvGfxFont* qvGfxFontMapper::Map(const qvString& name, qvGfxTypeface::FamilyCode family, const qvUnitSpan& size,
                                      int weight, int italic, const qvString& encoding) {
  qvGfxTypeface request;
  request.Name(name);
  request.Family(family);
  request.Pitch(qvGfxTypeface::PitchAny);
  request.Height(size);
  request.Weight(weight);
  request.Italic(italic);
  request.Scaleable(1);
  request.TextEncoding(encoding);
  return Map(request);
}

const qvGfxFont* qvGfxFontMapper::Map(const qvGfxFont* font, const qvUnitSpan& size, int weight, int italic) {
  if (!font || !font->Typeface()) QvExThrow(qvGfxMsg::kFontNoTypeface);
  // The changes go into a copy, which leaves the font's own typeface as it was.
  qvGfxTypeface request(*font->Typeface());
  request.Height(size);
  request.Weight(weight);
  request.Italic(italic);
  return Map(request);
}

const qvGfxFont* qvGfxFontMapper::Map(const qvGfxFont* font, int weight, int italic) {
  if (!font) QvExThrow(qvGfxMsg::kFontNoTypeface);
  return Map(font, font->Height(), weight, italic);
}

const qvGfxFont* qvGfxFontMapper::Map(const qvGfxFont* font) {
  // This comes before the typeface test, so a font the pool already holds is returned as it is.
  if (font && ValidPool()->AddPointer(font)) return font;
  if (!font || !font->Typeface()) QvExThrow(qvGfxMsg::kFontNoTypeface);
  qvGfxTypeface request(*font->Typeface());
  request.Height(font->Height());
  return Map(request);
}

const qvGfxFont* qvGfxFontMapper::Map(const qvGfxTypeface& request) {
  qvGfxAttrPool* pool = ValidPool();
  if (pool->Env()) return pool->AddAttr(qvGfxFont(pool->DevInfo(), &request, request.Height()));
  if (env_) {
    const qvGfxFont wanted(pool->DevInfo(), &request, request.Height());
    qvGfxDriver* driver = env_->DriverAttach();
    std::unique_ptr<qvGfxFont> reconciled;
    try {
      reconciled.reset(driver->Reconcile(&wanted));
    } catch (...) {
      // The driver is detached on both ways out, so each attach is matched even when Reconcile
      // throws.
      env_->DriverDetach();
      throw;
    }
    env_->DriverDetach();
    if (!reconciled) return nullptr;
    // The driver's own typeface goes with the reconciled font.
    std::unique_ptr<qvGfxTypeface> made(reconciled->UnpooledTypeface());
    // Ends the font's ownership of the typeface; otherwise both it and made would delete it.
    if (made) reconciled->Typeface(made.get());
    const qvGfxFont* pooled = pool->AddAttr(*reconciled);
    // The font points at the typeface in made, and made, declared later, would be destroyed first
    // on return. Hence the font is released here.
    reconciled.reset();
    return pooled;
  }
  const qvGfxTypeface* best = pool->MatchingTypeface(request);
  if (!best) return nullptr;
  return pool->AddAttr(qvGfxFont(pool->DevInfo(), best, request.Height()));
}
