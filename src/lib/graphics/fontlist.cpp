// qvGfxFontList and its entries: adding by name and size, looking names up, styles.
#include "lib/graphics/fontlist.h"

#include "lib/core/ptr_array.h"
#include "lib/graphics/pool.h"
#include "lib/graphics/typeface.h"

// Keeps a device's typefaces as owned entries in a map sorted by name, so that entries of one name
// lie side by side. Lookup finds the first of such a run by binary search, NextSameName steps
// along it, and Allow joins the style bits of the whole run. A typeface is reduced to a name, a
// size and one style bit before it is added.
qvGfxFontListTypeface::AllowCode qvGfxFontListTypeface::AllowFromBool(int bold, int italic) {
  if (bold && italic) return AllowBoldItalic;
  if (bold) return AllowBold;
  if (italic) return AllowItalic;
  return AllowRegular;
}

// Compares whole codes, not bits, so it reverses AllowFromBool for single styles only: a union
// such as 6 (bold, italic) gives 0 for both.
void qvGfxFontListTypeface::BoolFromAllow(AllowCode a, int& bold, int& italic) {
  bold = a == AllowBold || a == AllowBoldItalic;
  italic = a == AllowItalic || a == AllowBoldItalic;
}

qvGfxFontList& qvGfxFontList::operator=(const qvGfxFontList& o) {
  // Without this test, self-assignment would delete the entries about to be copied.
  if (this == &o) return *this;
  Clear();
  // Appending keeps the source's sorted order; Add would reverse the entries that follow the first
  // of a name.
  for (uint32_t i = 0; i < o.entries_.Count(); ++i)
    entries_.Append(new qvMapItem<qvString, qvGfxFontListTypeface*>(o.entries_[i]->key,
                                                                    new qvGfxFontListTypeface(*o.entries_[i]->value)));
  defaultUser_ = o.defaultUser_;
  return *this;
}

void qvGfxFontList::Clear() {
  for (uint32_t i = 0; i < entries_.Count(); ++i) delete entries_[i]->value;
  entries_.Clear();
}

void qvGfxFontList::Add(const qvString& name, const qvUnitSpan& size, AllowCode flags, long userValue) {
  const auto* first = entries_.Lookup(name);
  // A missing name yields the map's default item, so its address must be ruled out before the
  // value is read. A merge keeps the entry's old user value.
  if (first != &const_cast<qvLookupMap<qvString, qvGfxFontListTypeface*>&>(entries_).DefaultItem() &&
      first->value->Size() == size) {
    first->value->AllowSet(flags);
    return;
  }
  entries_.Insert(name, new qvGfxFontListTypeface(name, size, flags, userValue));
}

void qvGfxFontList::Add(const qvGfxTypeface& t, long userValue) {
  const qvUnitSpan size = t.Scaleable() ? qvUnitSpan(qvUnitSpan::UnitInch, 0) : t.Height();
  Add(t.Name(), size, qvGfxFontListTypeface::AllowFromBool(t.Weight() > 400, t.Italic()), userValue);
}

void qvGfxFontList::LoadAttrPool(const qvGfxAttrPool& pool, long userValue) {
  qvPtrArray<const qvGfxTypeface*> typefaces;
  pool.EnumTypefaces(typefaces);
  Clear();
  for (uint32_t i = 0; i < typefaces.Count(); ++i) Add(*typefaces[i], userValue);
}

const qvGfxFontListTypeface* qvGfxFontList::Lookup(const qvString& name, unsigned* index) const {
  // The first entry whose name does not sort below name.
  uint32_t lo = 0, hi = entries_.Count();
  // With keys A, B, B, C and name B, hi falls to 2 and then 1, lo rises to 1: the first B, from
  // which NextSameName reaches the rest.
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (entries_[mid]->key < name) lo = mid + 1;
    else hi = mid;
  }
  if (lo >= entries_.Count() || !(entries_[lo]->key == name)) return nullptr;
  if (index) *index = lo;
  return entries_[lo]->value;
}

const qvGfxFontListTypeface* qvGfxFontList::NextSameName(unsigned& index) const {
  // The second test catches the largest unsigned index, for which index + 1 wraps to 0.
  if (index + 1 >= entries_.Count() || index >= entries_.Count()) return nullptr;
  if (!(entries_[index + 1]->key == entries_[index]->key)) return nullptr;
  ++index;
  return entries_[index]->value;
}

qvGfxFontList::AllowCode qvGfxFontList::Allow(const qvString& name) const {
  unsigned i = 0;
  const qvGfxFontListTypeface* e = name.Length() ? Lookup(name, &i) : nullptr;
  if (!e) return qvGfxFontListTypeface::AllowAll;
  AllowCode all = e->Allow();
  while ((e = NextSameName(i)) != nullptr) qvGfxFontListTypeface::AllowAccumulate(all, e->Allow());
  return all;
}

bool qvGfxFontList::operator==(const qvGfxFontList& o) const {
  if (entries_.Count() != o.entries_.Count()) return false;
  for (uint32_t i = 0; i < entries_.Count(); ++i)
    if (*entries_[i]->value != *o.entries_[i]->value) return false;
  return true;
}
