// qvGfxAttrPool: one copy of each distinct colour, line, fill and text attribute, font and
// typeface, shared by pointer and counted by users. Values match by Equivalent, so two
// users asking for the same colour get the same object. Bound to an environment, the pool
// has its driver reconcile a value not yet pooled and keeps the device's version. Every
// font added counts its typeface too.
//
// Record: [type id 17414 when flags bit 0] | version 0 (u) | device description |
//         subpools of colours, line, fill and text attributes, typefaces (flags 0) |
//         font count m (u) | per font: typeface index (u), height (span)
// Fonts are built again from device, typeface and height. After reading, every item has
// one user (the pool's own) and item i carries identifier i; references written as indices
// resolve through AddRef.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/ptr_array.h"
#include "lib/core/qvobj.h"
#include "lib/graphics/attr.h"
#include "lib/graphics/colour.h"
#include "lib/graphics/devinfo.h"
#include "lib/graphics/font.h"
#include "lib/graphics/subpool.h"
#include "lib/graphics/typeface.h"

class qvGfxEnv;

class qvGfxAttrPool : public qvArchObj {
 public:
  qvGfxAttrPool();
  qvGfxAttrPool(const qvGfxAttrPool& o);
  // The prototype: no subpools.
  explicit qvGfxAttrPool(const qvRegObj&);
  qvGfxAttrPool& operator=(const qvGfxAttrPool& o);
  ~qvGfxAttrPool() override;

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxAttrPool(); }
  uint16_t Type() const override { return qvGfxType::kAttrPool; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  // Binding to an environment regenerates every pooled font for its device.
  void Env(qvGfxEnv* env);
  qvGfxEnv* Env() const { return env_; }
  void DevInfo(const qvGfxDevInfo& d) { dev_ = d; }
  const qvGfxDevInfo& DevInfo() const { return dev_; }

  const qvGfxColour* AddAttr(const qvGfxColour& v) { return Pools().colours.Add(v); }
  const qvGfxLineAttr* AddAttr(const qvGfxLineAttr& v) { return Pools().lines.Add(v); }
  const qvGfxFillAttr* AddAttr(const qvGfxFillAttr& v) { return Pools().fills.Add(v); }
  const qvGfxTextAttr* AddAttr(const qvGfxTextAttr& v) { return Pools().texts.Add(v); }
  // 17748 for a font without a typeface.
  const qvGfxFont* AddAttr(const qvGfxFont& v);

  // One more user of the item at index (fonts: of their typeface too); 17729 past the items.
  void AddRef(unsigned index, const qvGfxColour*& out) { out = Pools().colours.AddRef(index); }
  void AddRef(unsigned index, const qvGfxLineAttr*& out) { out = Pools().lines.AddRef(index); }
  void AddRef(unsigned index, const qvGfxFillAttr*& out) { out = Pools().fills.AddRef(index); }
  void AddRef(unsigned index, const qvGfxTextAttr*& out) { out = Pools().texts.AddRef(index); }
  void AddRef(unsigned index, const qvGfxFont*& out);

  // One user less of that very pooled object (17729 when it is not pooled, 17730 when it
  // has no user left); the object goes at none and later items move down one index.
  void RemoveAttr(const qvGfxColour& p) { Pools().colours.Remove(&p); }
  void RemoveAttr(const qvGfxLineAttr& p) { Pools().lines.Remove(&p); }
  void RemoveAttr(const qvGfxFillAttr& p) { Pools().fills.Remove(&p); }
  void RemoveAttr(const qvGfxTextAttr& p) { Pools().texts.Remove(&p); }
  void RemoveAttr(const qvGfxFont& p);

  // 1 with one more user when that very object is pooled, else 0.
  int AddPointer(const qvGfxTextAttr* p);
  int AddPointer(const qvGfxFont* p);

  void EnumTypefaces(qvPtrCollection<const qvGfxTypeface*>& out) const;
  // The pooled typeface of the highest Score above 0 (the first of equals), or none.
  qvGfxTypeface* MatchingTypeface(const qvGfxTypeface& t) const;

  // The subpools, for what a pool holds and how many use each item.
  const qvGfxSubpoolWithEnv<qvGfxColour>& Colours() const { return Pools().colours; }
  const qvGfxSubpoolWithEnv<qvGfxLineAttr>& LineAttrs() const { return Pools().lines; }
  const qvGfxSubpoolWithEnv<qvGfxFillAttr>& FillAttrs() const { return Pools().fills; }
  const qvGfxSubpoolWithEnv<qvGfxTextAttr>& TextAttrs() const { return Pools().texts; }
  const qvGfxSubpoolWithEnv<qvGfxFont>& Fonts() const { return Pools().fonts; }
  const qvGfxSubpool<qvGfxTypeface>& Typefaces() const { return Pools().typefaces; }

 private:
  struct Subpools {
    qvGfxSubpoolWithEnv<qvGfxColour> colours;
    qvGfxSubpoolWithEnv<qvGfxLineAttr> lines;
    qvGfxSubpoolWithEnv<qvGfxFillAttr> fills;
    qvGfxSubpoolWithEnv<qvGfxTextAttr> texts;
    qvGfxSubpoolWithEnv<qvGfxFont> fonts;
    qvGfxSubpool<qvGfxTypeface> typefaces;
  };

  // The subpools; a prototype made without them gets them on first use.
  Subpools& Pools() const;
  void SetSubpoolEnv();
  void CopyFrom(const qvGfxAttrPool& o);

  qvGfxDevInfo dev_;
  qvGfxEnv* env_ = nullptr;
  mutable std::unique_ptr<Subpools> pools_;
};
