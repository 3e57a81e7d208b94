// qvGfxFontSelect: the state of a font choice over a font list, as a font dialog shows it:
// a face name and a size that may be various (empty, 0), bold and italic states that may
// be mixed (0 on, 1 off, 2 mixed), whether each style can be toggled, and the sizes to
// offer. Reconcile brings a changed state into line with the list.
#pragma once

#include "lib/core/collection.h"
#include "lib/core/qvstring.h"
#include "lib/core/qvunitspan.h"
#include "lib/graphics/fontlist.h"

class qvGfxFontSelect {
 public:
  using AllowCode = qvGfxFontListTypeface::AllowCode;

  qvGfxFontSelect() = default;
  explicit qvGfxFontSelect(const qvGfxFontList* list) : list_(list) {}
  // The size list is not copied: a copy starts with an empty one.
  qvGfxFontSelect(const qvGfxFontSelect& o);
  qvGfxFontSelect& operator=(const qvGfxFontSelect& o);
  virtual ~qvGfxFontSelect() = default;

  const qvGfxFontList* List() const { return list_; }
  void List(const qvGfxFontList* list) { list_ = list; }

  const qvString& Typeface() const { return name_; }
  void Typeface(const qvString& name);
  int TypefaceVarious() const { return name_.Length() == 0; }
  void TypefaceVariousSet() { name_ = qvString(u""); }
  const qvGfxFontListTypeface* TypefacePtr(unsigned* index) const;

  const qvUnitSpan& Size() const { return size_; }
  void Size(const qvUnitSpan& s);
  int SizeVarious() const { return size_.Value() <= 0; }
  void SizeVariousSet() { size_.Value(0); }
  void SizeList(qvCollection<qvUnitSpan>& out) const;
  void FormatSize(qvString& text) const { FormatSize(size_, text); }
  static void FormatSize(const qvUnitSpan& size, qvString& text);
  // Adds a size to the sizes offered for scaleable typefaces (ascending, no duplicates).
  static void SizeHint(const qvUnitSpan& size);

  int Bold() const { return bold_ == 0; }
  void Bold(int on) { bold_ = on ? 0 : 1; }
  int BoldVarious() const { return bold_ == 2; }
  void BoldVariousSet() { bold_ = 2; }
  void BoldToggle() { bold_ = bold_ == 0 ? 1 : 0; }
  int BoldEnabled() const { return boldEnabled_; }
  int Italic() const { return italic_ == 0; }
  void Italic(int on) { italic_ = on ? 0 : 1; }
  int ItalicVarious() const { return italic_ == 2; }
  void ItalicVariousSet() { italic_ = 2; }
  void ItalicToggle() { italic_ = italic_ == 0 ? 1 : 0; }
  int ItalicEnabled() const { return italicEnabled_; }
  int Changed() const { return changed_; }

  // 0 while either state is mixed.
  AllowCode Style() const;
  AllowCode Allow() const { return list_ ? list_->Allow(name_) : qvGfxFontListTypeface::AllowAll; }
  void Reset();
  virtual void Reconcile();

  bool operator==(const qvGfxFontSelect& o) const;
  bool operator!=(const qvGfxFontSelect& o) const { return !(*this == o); }

 private:
  const qvGfxFontList* list_ = nullptr;
  qvString name_{u""};
  qvUnitSpan size_{qvUnitSpan::UnitInch, 0};
  qvArray<qvUnitSpan> sizes_;
  int bold_ = 2, boldEnabled_ = 0;
  int italic_ = 2, italicEnabled_ = 0;
  int changed_ = 0;
};
