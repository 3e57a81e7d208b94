// The typefaces a device offers, one entry per name, size and style, sorted by name
// without regard to case; a size of 0 or less marks a typeface that scales to any size.
// Same-named entries follow the first of them in the reverse order of their addition.
#pragma once

#include <cstdint>

#include "lib/core/lookup_map.h"
#include "lib/core/qvstring.h"
#include "lib/core/qvunitspan.h"

class qvGfxAttrPool;
class qvGfxTypeface;

class qvGfxFontListTypeface {
 public:
  // A bit set: 1 regular, 2 bold, 4 italic, 8 bold italic; 15 every style.
  enum AllowCode : uint32_t { AllowNone = 0, AllowRegular = 1, AllowBold = 2, AllowItalic = 4, AllowBoldItalic = 8, AllowAll = 15 };

  qvGfxFontListTypeface() = default;
  qvGfxFontListTypeface(const qvGfxFontListTypeface&) = default;
  qvGfxFontListTypeface(const qvString& name, const qvUnitSpan& size, AllowCode flags, long userValue)
      : name_(name), size_(size), allow_(flags), user_(userValue) {}
  qvGfxFontListTypeface& operator=(const qvGfxFontListTypeface&) = default;

  const qvString& Typeface() const { return name_; }
  void Typeface(const qvString& n) { name_ = n; }
  const qvUnitSpan& Size() const { return size_; }
  void Size(const qvUnitSpan& s) { size_ = s; }
  int Scaleable() const { return size_.Value() <= 0; }
  AllowCode Allow() const { return allow_; }
  void Allow(AllowCode a) { allow_ = a; }
  int AllowTest(AllowCode a) const { return AllowTest(allow_, a); }
  void AllowSet(AllowCode a) { AllowAccumulate(allow_, a); }
  long UserValue() const { return user_; }
  void UserValue(long v) { user_ = v; }
  bool operator==(const qvGfxFontListTypeface& o) const {
    return name_ == o.name_ && size_ == o.size_ && allow_ == o.allow_ && user_ == o.user_;
  }
  bool operator!=(const qvGfxFontListTypeface& o) const { return !(*this == o); }

  static int AllowTest(AllowCode a, AllowCode b) { return (a & b) != 0; }
  static void AllowAccumulate(AllowCode& a, AllowCode b) { a = static_cast<AllowCode>(a | b); }
  static AllowCode AllowFromBool(int bold, int italic);
  static void BoolFromAllow(AllowCode a, int& bold, int& italic);

 private:
  qvString name_;
  qvUnitSpan size_{qvUnitSpan::UnitInch, 0};
  AllowCode allow_ = AllowNone;
  long user_ = 0;
};

class qvGfxFontList {
 public:
  using AllowCode = qvGfxFontListTypeface::AllowCode;

  qvGfxFontList() = default;
  explicit qvGfxFontList(long defaultUserValue) : defaultUser_(defaultUserValue) {}
  qvGfxFontList(const qvGfxFontList& o) { *this = o; }
  qvGfxFontList& operator=(const qvGfxFontList& o);
  ~qvGfxFontList() { Clear(); }

  // Adds the flags to the first entry of the name when its size is the same; else a new
  // entry right after the first of that name (or at its sorted place).
  void Add(const qvString& name, const qvUnitSpan& size, AllowCode flags, long userValue);
  void Add(const qvString& name, const qvUnitSpan& size, AllowCode flags) { Add(name, size, flags, defaultUser_); }
  void Add(const qvGfxFontListTypeface& e) { Add(e.Typeface(), e.Size(), e.Allow(), e.UserValue()); }
  void Add(const qvGfxTypeface& t, long userValue);
  void Add(const qvGfxTypeface& t) { Add(t, defaultUser_); }
  void LoadAttrPool(const qvGfxAttrPool& pool, long userValue);

  void Clear();
  unsigned Size() const { return entries_.Count(); }
  const qvGfxFontListTypeface* operator[](unsigned i) const { return i < entries_.Count() ? entries_[i]->value : nullptr; }
  const qvGfxFontListTypeface* Lookup(const qvString& name, unsigned* index) const;
  const qvGfxFontListTypeface* NextSameName(unsigned& index) const;
  // The union of the flags of the name's entries; 15 for an empty name or none in the list.
  AllowCode Allow(const qvString& name) const;
  long DefaultUserValue() const { return defaultUser_; }
  void DefaultUserValue(long v) { defaultUser_ = v; }
  bool operator==(const qvGfxFontList& o) const;
  bool operator!=(const qvGfxFontList& o) const { return !(*this == o); }

 private:
  qvLookupMap<qvString, qvGfxFontListTypeface*> entries_;
  long defaultUser_ = 0;
};
