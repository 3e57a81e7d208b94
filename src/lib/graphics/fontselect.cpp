// qvGfxFontSelect: the selection's state and its reconciliation with the font list.
#include "lib/graphics/fontselect.h"

#include <climits>
#include <cstdlib>
#include <set>

namespace {

// The sizes offered for scaleable typefaces, process-wide, ascending without duplicates.
qvArray<qvUnitSpan>& SizeHints() {
  // Shared by all selections. Reconcile copies the hints, so a new hint reaches a selection only
  // at its next effective Reconcile.
  static qvArray<qvUnitSpan> hints;
  return hints;
}

void CopySizes(const qvArray<qvUnitSpan>& from, qvCollection<qvUnitSpan>& to) {
  to.SetCount(0);
  for (uint32_t i = 0; i < from.Count(); ++i) to.Append(from[i]);
}

}  // namespace

qvGfxFontSelect::qvGfxFontSelect(const qvGfxFontSelect& o)
    : list_(o.list_), name_(o.name_), size_(o.size_), bold_(o.bold_), boldEnabled_(o.boldEnabled_),
      italic_(o.italic_), italicEnabled_(o.italicEnabled_), changed_(o.changed_) {}

// The target keeps its own size list; with changed_ taken over, a pending Reconcile will rebuild
// it.
qvGfxFontSelect& qvGfxFontSelect::operator=(const qvGfxFontSelect& o) {
  list_ = o.list_, name_ = o.name_, size_ = o.size_;
  bold_ = o.bold_, boldEnabled_ = o.boldEnabled_, italic_ = o.italic_, italicEnabled_ = o.italicEnabled_;
  changed_ = o.changed_;
  return *this;
}

void qvGfxFontSelect::Typeface(const qvString& name) {
  if (name == name_) return;
  name_ = name;
  changed_ = 1;
}

const qvGfxFontListTypeface* qvGfxFontSelect::TypefacePtr(unsigned* index) const {
  if (!list_ || name_.Length() == 0) return nullptr;
  return list_->Lookup(name_, index);
}

void qvGfxFontSelect::Size(const qvUnitSpan& s) {
  if (s != size_) changed_ = 1;
  size_ = s;
}

void qvGfxFontSelect::SizeList(qvCollection<qvUnitSpan>& out) const { CopySizes(sizes_, out); }

void qvGfxFontSelect::FormatSize(const qvUnitSpan& size, qvString& text) {
  if (size.Value() <= 0) text = qvString(u"");
  else size.Text(text, 1, 1);
}

void qvGfxFontSelect::SizeHint(const qvUnitSpan& size) {
  qvArray<qvUnitSpan>& hints = SizeHints();
  uint32_t at = 0;
  while (at < hints.Count() && hints[at] < size) ++at;
  // The loop stops at the first hint not below size, so a duplicate can only be here. With 8, 10,
  // 12, size 10 stops at 10 and is dropped, while 11 goes in before 12.
  if (at < hints.Count() && hints[at] == size) return;
  hints.InsertBefore(at, size);
}

qvGfxFontSelect::AllowCode qvGfxFontSelect::Style() const {
  // Bold and Italic answer 0 for a mixed state too, so without this test mixed would pass for off.
  if (bold_ == 2 || italic_ == 2) return qvGfxFontListTypeface::AllowNone;
  return qvGfxFontListTypeface::AllowFromBool(Bold(), Italic());
}

void qvGfxFontSelect::Reset() {
  name_ = qvString(u"");
  size_ = qvUnitSpan(qvUnitSpan::UnitPoint, 0);
  bold_ = italic_ = 2;
  boldEnabled_ = italicEnabled_ = 0;
  changed_ = 0;
}

void qvGfxFontSelect::Reconcile() {
  // Only a new name or size sets the flag; the style setters and List do not.
  if (!changed_) return;
  // These starting values hold when no entry is found (no list, no name, or an unknown one): both
  // styles can then be toggled and the size hints are offered. The first entry clears them.
  int boldSeen = 1, notBoldSeen = 1, italicSeen = 1, notItalicSeen = 1, scaleableSeen = 1;
  qvUnitSpan common(size_.Units(), 0), nearest = size_;
  long nearestDistance = LONG_MAX;
  // Fixed sizes seen before any scaleable entry, ascending without duplicates.
  auto less = [](const qvUnitSpan& a, const qvUnitSpan& b) { return a < b; };
  std::set<qvUnitSpan, decltype(less)> fixed(less);
  unsigned index = 0;
  int first = 1;
  for (const qvGfxFontListTypeface* e = TypefacePtr(&index); e; e = list_->NextSameName(index)) {
    if (first) {
      boldSeen = notBoldSeen = italicSeen = notItalicSeen = scaleableSeen = 0;
      if (e->Size().Value() > 0) common = e->Size();
      first = 0;
    } else if (e->Scaleable() || e->Size() != common) {
      // Once 0, common stays 0, since no later fixed size equals it. It ends above 0 only when
      // every entry has the same fixed size.
      common = qvUnitSpan(common.Units(), 0);
    }
    if (e->Scaleable()) scaleableSeen = 1;
    else if (!scaleableSeen) fixed.insert(e->Size());
    // Each style bit proves one bold state and one italic state. Flags 3 (regular, bold) set
    // notBoldSeen, boldSeen and notItalicSeen, so bold can be toggled and italic is forced off.
    if (e->AllowTest(qvGfxFontListTypeface::AllowRegular)) notBoldSeen = notItalicSeen = 1;
    if (e->AllowTest(qvGfxFontListTypeface::AllowBold)) boldSeen = notItalicSeen = 1;
    if (e->AllowTest(qvGfxFontListTypeface::AllowItalic)) notBoldSeen = italicSeen = 1;
    if (e->AllowTest(qvGfxFontListTypeface::AllowBoldItalic)) boldSeen = italicSeen = 1;
    if (size_.Value() > 0) {
      if (e->Scaleable()) {
        nearest = size_;
        // A scaleable entry meets the size exactly; distance 0 keeps later entries from replacing
        // it.
        nearestDistance = 0;
      } else {
        qvUnitSpan d = e->Size() - size_;
        const long distance = d.Abs().Value();
        // The strict comparison lets the earlier entry win a tie: for 10 between 8 and 12,
        // whichever is listed first.
        if (distance < nearestDistance) nearest = e->Size(), nearestDistance = distance;
      }
    }
  }
  // A single common size wins even over a various size. Otherwise the nearest is taken, so 13 with
  // 8 and 10 on offer becomes 10, and a various size stays various.
  size_ = common.Value() != 0 ? common : nearest;
  if (boldSeen) {
    // With both states on offer the current one is kept, mixed included; with just one, it is
    // forced and the toggle disabled.
    if (notBoldSeen) boldEnabled_ = 1;
    else bold_ = 0, boldEnabled_ = 0;
  } else {
    bold_ = 1, boldEnabled_ = 0;
  }
  if (italicSeen) {
    if (notItalicSeen) italicEnabled_ = 1;
    else italic_ = 0, italicEnabled_ = 0;
  } else {
    italic_ = 1, italicEnabled_ = 0;
  }
  sizes_.SetCount(0);
  if (scaleableSeen) {
    CopySizes(SizeHints(), sizes_);
  } else {
    for (const qvUnitSpan& s : fixed) sizes_.Append(s);
  }
  changed_ = 0;
}

// The offered sizes and the changed flag are left out of the comparison.
bool qvGfxFontSelect::operator==(const qvGfxFontSelect& o) const {
  return list_ == o.list_ && name_ == o.name_ && size_ == o.size_ && bold_ == o.bold_ && italic_ == o.italic_ &&
         boldEnabled_ == o.boldEnabled_ && italicEnabled_ == o.italicEnabled_;
}
