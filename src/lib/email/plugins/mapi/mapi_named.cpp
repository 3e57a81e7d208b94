// Named properties: tags from names, values by occurrence, and their setters.
#include "lib/email/plugins/mapi/mapi_named.h"

#include <string>
#include <vector>

#include "lib/email/plugins/mapi/mapi_text.h"

// Turns property names into tags and reads or writes one element of a multi-valued property. A
// caller gets the tag here, finds the current value under it, and passes both to a setter. MAPI
// replaces a multi-valued property as a whole, so the setters copy the old array, change one
// element and write everything back. Both setters end in SaveValue, which also marks the caller's
// cached properties stale.
mapi::ULONG qvMapiNamedTag(mapi::IMAPIProp* prop, const qvString& name, mapi::ULONG type) {
  std::u16string wide;
  for (uint32_t i = 0; i < name.Length(); ++i) wide += name[i];
  mapi::MAPINAMEID id;
  id.lpguid = &mapi::PS_PUBLIC_STRINGS;
  id.ulKind = mapi::MNID_STRING;
  // The id only points at the characters of wide, which must stay unchanged until GetIDsFromNames
  // returns.
  id.lpwstrName = wide.c_str();
  const mapi::MAPINAMEID* ids[] = {&id};
  qvMapiBuffer tags;
  // MAPI_CREATE assigns an id to an unknown name, so even asking for a property nobody has set
  // registers its name.
  MapiCheck(prop->GetIDsFromNames(1, ids, mapi::MAPI_CREATE, tags.Out<mapi::SPropTagArray>()));
  // Only the id half of the returned tag is used; the type half comes from the caller, so one name
  // can be asked for as different types.
  return mapi::PropTag(type, mapi::PropId(tags.As<mapi::SPropTagArray>()->aulPropTag[0]));
}

namespace {

// Takes the element type from the value's own tag, not from T. An absent value, an occurrence past
// the end or another type gives 0 and leaves out untouched.
template <class T>
int MultiNumber(const mapi::SPropValue* v, unsigned occurrence, T& out) {
  if (!v) return 0;
  switch (mapi::PropType(v->ulPropTag)) {
    case mapi::PT_MV_I2:
      if (occurrence >= v->Value.MVi.cValues) return 0;
      // Short values serve as flags, so any nonzero one reads as 1.
      out = v->Value.MVi.lpi[occurrence] != 0 ? 1 : 0;
      return 1;
    case mapi::PT_MV_LONG:
      if (occurrence >= v->Value.MVl.cValues) return 0;
      out = static_cast<T>(v->Value.MVl.lpl[occurrence]);
      return 1;
    default: return 0;
  }
}

int SaveValue(mapi::IMAPIProp* prop, const mapi::SPropValue& value, int* stale) {
  MapiCheck(prop->SetProps(1, &value, nullptr));
  // Marked between the two calls: once SetProps has succeeded the cached copy is outdated, even if
  // SaveChanges then raises.
  if (stale) *stale = 1;
  MapiCheck(prop->SaveChanges(mapi::KEEP_OPEN_READWRITE));
  return 1;
}

}  // namespace

int qvMapiMultiNumber(const mapi::SPropValue* v, unsigned occurrence, int& out) { return MultiNumber(v, occurrence, out); }
int qvMapiMultiNumber(const mapi::SPropValue* v, unsigned occurrence, long& out) { return MultiNumber(v, occurrence, out); }

int qvMapiMultiString(const mapi::SPropValue* v, unsigned occurrence, qvString& out) {
  if (!v || occurrence >= v->Value.MVszA.cValues) return 0;
  out = qvMapiText(v->Value.MVszA.lppszA[occurrence]);
  return 1;
}

int qvMapiSetSingle(mapi::IMAPIProp* prop, const mapi::SPropValue& value, int* stale) {
  return SaveValue(prop, value, stale);
}

// The tag's type chooses the union member, so old must be of that same type. Old values 5 and 7
// with 9 set at occurrence 4 become 5, 7, 0, 0, 9.
int qvMapiSetMultiNumber(mapi::IMAPIProp* prop, const mapi::SPropValue* old, mapi::ULONG tag, int64_t value,
                         unsigned occurrence, int* stale) {
  const mapi::ULONG type = mapi::PropType(tag);
  mapi::ULONG have = 0;
  if (old) have = type == mapi::PT_MV_I2 ? old->Value.MVi.cValues
                  : type == mapi::PT_MV_LONG ? old->Value.MVl.cValues
                                             : old->Value.MVcur.cValues;
  const mapi::ULONG count = std::max<mapi::ULONG>(have, occurrence + 1);
  std::vector<int64_t> values(count, 0);
  for (mapi::ULONG i = 0; i < have; ++i)
    values[i] = type == mapi::PT_MV_I2 ? old->Value.MVi.lpi[i] : type == mapi::PT_MV_LONG ? old->Value.MVl.lpl[i]
                                                                                          : old->Value.MVcur.lpcur[i];
  values[occurrence] = value;
  // The 64-bit working values are copied into arrays of the widths MAPI expects; only the one
  // matching the tag is used, and currency takes the working array itself.
  std::vector<int16_t> shorts(values.begin(), values.end());
  std::vector<int32_t> longs(values.begin(), values.end());
  mapi::SPropValue v;
  v.ulPropTag = tag;
  if (type == mapi::PT_MV_I2) v.Value.MVi = {count, shorts.data()};
  else if (type == mapi::PT_MV_LONG) v.Value.MVl = {count, longs.data()};
  else v.Value.MVcur = {count, values.data()};
  return SaveValue(prop, v, stale);
}

int qvMapiSetMultiString(mapi::IMAPIProp* prop, const mapi::SPropValue* old, mapi::ULONG tag, const qvString& value,
                         unsigned occurrence, int* stale) {
  const mapi::ULONG have = old ? old->Value.MVszA.cValues : 0;
  const mapi::ULONG count = std::max<mapi::ULONG>(have, occurrence + 1);
  // Gaps are filled with empty strings: an old "a" with "b" set at occurrence 2 becomes "a", "",
  // "b".
  std::vector<std::string> texts(count);
  for (mapi::ULONG i = 0; i < have; ++i) texts[i] = old->Value.MVszA.lppszA[i];
  texts[occurrence] = qvMapiBytes(value);
  std::vector<char*> pointers;
  // Pointers are taken only after the last text is in place, since assigning to a string can move
  // its characters. Both vectors must live until SaveValue returns.
  for (auto& t : texts) pointers.push_back(t.data());
  mapi::SPropValue v;
  v.ulPropTag = tag;
  v.Value.MVszA = {count, pointers.data()};
  return SaveValue(prop, v, stale);
}
