// qvTextAttrPool: shares text attributes. Equal attributes are kept once, each with a
// reference count, and known by pointer or by id (the position in the pool's table). Every
// pooled attribute is bound to the pool's graphic source, so its font and graphic text
// attribute are shared in the graphic attribute pool. The pool owns its attributes: it
// deletes them all when destroyed, assigned to or copied into, whatever their counts.
//
// Record: { [type id 0x4954] | version 0 (u) | count (u) | count attribute records,
//           in id order, written with flags 0 (ids of the graphic pool archived beside it) }
// Reading appends the attributes read behind those already held, each with count 1.
#pragma once
#include <cstdint>

#include "lib/core/ptr_array.h"
#include "lib/graphics/devinfo.h"
#include "lib/richtext/attr.h"
#include "lib/textlayout/gfx_source.h"

class qvTextAttrPool : public qvArchObj {
 public:
  qvTextAttrPool();
  explicit qvTextAttrPool(qvGfxAttrPool* pool);
  explicit qvTextAttrPool(qvGfxFontMapper* mapper);
  explicit qvTextAttrPool(const qvRegObj&);
  // The copy takes the other pool's graphic source (its fonts are then held by reference).
  qvTextAttrPool(const qvTextAttrPool& o);
  qvTextAttrPool& operator=(const qvTextAttrPool& o);
  ~qvTextAttrPool() override;

  qvObj* NewInstance() const override { return new qvTextAttrPool(); }
  uint16_t Type() const override { return qvTextType::kAttrPool; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  // The pooled attribute equal to attr, one reference added for the caller.
  const qvTextAttr* AddAttr(const qvTextAttr& attr);
  const qvTextAttr* AddRef(unsigned id);
  unsigned AddPointer(const qvTextAttr* attr);
  void RemoveRef(unsigned id);
  void RemovePtr(const qvTextAttr* attr);
  // Takes attr out of the table without deleting it; the ids behind it move down one.
  void RemoveCompletely(const qvTextAttr* attr);

  unsigned Size() const { return table_.Count(); }
  const qvTextAttr* operator[](unsigned id) const { return id < table_.Count() ? table_[id] : nullptr; }
  qvGfxAttrPool* GfxAttrPool() const { return source_.Pool(); }
  qvGfxFontMapper* GfxFontMapper() const { return source_.Mapper(); }

 private:
  int IndexOf(const qvTextAttr* attr) const;
  void Append(qvTextAttr* attr);
  void CleanupAttrs();
  void Copy(const qvTextAttrPool& o);

  qvGfxDevInfo devInfo_;
  qvTextGfxSource source_;
  qvPtrArray<qvTextAttr*> table_;
};
