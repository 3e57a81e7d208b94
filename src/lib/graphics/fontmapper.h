// qvGfxFontMapper: turns a font request (a face name and style, or an existing font) into
// a pooled font. Bound to an environment (its own or its pool's), the device realises the
// request; otherwise the pool's best-scoring typeface of the requested name is taken, and
// a name the pool does not hold gives no font.
#pragma once

#include "lib/core/qvobj.h"
#include "lib/graphics/font.h"
#include "lib/graphics/gfx_ids.h"

class qvGfxAttrPool;
class qvGfxEnv;

class qvGfxFontMapper : public qvObj {
 public:
  qvGfxFontMapper() = default;
  qvGfxFontMapper(qvGfxAttrPool* pool, qvGfxEnv* env) : env_(env) { AttrPool(pool); }
  qvGfxFontMapper(const qvGfxFontMapper&) = default;
  qvGfxFontMapper& operator=(const qvGfxFontMapper&) = default;

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxFontMapper(); }
  uint16_t Type() const override { return qvGfxType::kFontMapper; }

  qvGfxAttrPool* AttrPool() const { return pool_; }
  // 17768 for no pool, or a pool bound to another environment than the mapper's; a mapper
  // without an environment takes the pool's.
  void AttrPool(qvGfxAttrPool* pool);
  qvGfxEnv* Env() const { return env_; }
  void Env(qvGfxEnv* env) { env_ = env; }

  const qvGfxFont* Map(const qvString& name, qvGfxTypeface::FamilyCode family, const qvUnitSpan& size, int weight,
                       int italic, const qvString& encoding);
  const qvGfxFont* Map(const qvString& name, const qvUnitSpan& size, int weight, int italic, const qvString& encoding) {
    return Map(name, qvGfxTypeface::FamilyAny, size, weight, italic, encoding);
  }
  // 17748 for a font without a typeface.
  const qvGfxFont* Map(const qvGfxFont* font, const qvUnitSpan& size, int weight, int italic);
  const qvGfxFont* Map(const qvGfxFont* font, int weight, int italic);
  // The font itself, counted once more, when it is the pool's own.
  const qvGfxFont* Map(const qvGfxFont* font);

 private:
  const qvGfxFont* Map(const qvGfxTypeface& request);
  qvGfxAttrPool* ValidPool() const;

  qvGfxAttrPool* pool_ = nullptr;
  qvGfxEnv* env_ = nullptr;
};
