/*
 * Chooses the mapper and pool that fonts are resolved through; a mapper brings its own pool along
 * and is asked before any pool.
 */
#include "lib/textlayout/gfx_source.h"

#include "lib/graphics/fontmapper.h"
#include "lib/graphics/pool.h"
#include "lib/richtext/attr_pool.h"

qvTextGfxSource::qvTextGfxSource(qvGfxFontMapper* mapper, qvGfxAttrPool* pool) {
  if (mapper) Mapper(mapper);
  else pool_ = pool;
}

void qvTextGfxSource::TextAttrPool(qvTextAttrPool* pool) {
  textPool_ = pool, mapper_ = nullptr, pool_ = nullptr;
  if (!pool) return;
  if (pool->GfxFontMapper()) Mapper(pool->GfxFontMapper());
  else pool_ = pool->GfxAttrPool();
}

// A null mapper clears pool_ too, even one that was set through Pool.
void qvTextGfxSource::Mapper(qvGfxFontMapper* mapper) {
  mapper_ = mapper;
  pool_ = mapper ? mapper->AttrPool() : nullptr;
}

const qvGfxFont* qvTextGfxSource::ReconcileFont(const qvGfxFont* f) const {
  if (!f) return nullptr;
  if (mapper_) return mapper_->Map(f);
  if (pool_) return pool_->AddAttr(*f);
  return f;
}
