// qvTextGfxSource: the graphic resources a text object resolves and shares its fonts and
// graphic attributes through: a text attribute pool, a font mapper and a graphic attribute
// pool. None of the three is owned; any may be absent.
#pragma once

class qvGfxAttrPool;
class qvGfxFont;
class qvGfxFontMapper;
class qvTextAttrPool;

class qvTextGfxSource {
 public:
  qvTextGfxSource() = default;
  explicit qvTextGfxSource(qvTextAttrPool* pool) { TextAttrPool(pool); }
  explicit qvTextGfxSource(qvGfxFontMapper* mapper) { Mapper(mapper); }
  explicit qvTextGfxSource(qvGfxAttrPool* pool) : pool_(pool) {}
  // The mapper's own pool when a mapper is given; the pool given only without one.
  qvTextGfxSource(qvGfxFontMapper* mapper, qvGfxAttrPool* pool);

  bool operator==(const qvTextGfxSource& o) const {
    return textPool_ == o.textPool_ && mapper_ == o.mapper_ && pool_ == o.pool_;
  }
  bool operator!=(const qvTextGfxSource& o) const { return !(*this == o); }

  // Clears mapper and graphic pool, then takes them from the text pool's own source.
  void TextAttrPool(qvTextAttrPool* pool);
  qvTextAttrPool* TextAttrPool() const { return textPool_; }
  void Mapper(qvGfxFontMapper* mapper);
  qvGfxFontMapper* Mapper() const { return mapper_; }
  void Pool(qvGfxAttrPool* pool) { pool_ = pool; }
  qvGfxAttrPool* Pool() const { return pool_; }

  // f as this source holds it: mapped by the mapper, else pooled in the graphic pool (one
  // reference taken either way), else f itself.
  const qvGfxFont* ReconcileFont(const qvGfxFont* f) const;

 private:
  qvTextAttrPool* textPool_ = nullptr;
  qvGfxFontMapper* mapper_ = nullptr;
  qvGfxAttrPool* pool_ = nullptr;
};
