// qvBcVarWidth and qvBcVarHeight: the element tables of the linear symbols and their
// records (layout at the top of bc_base.h). Tables are read into copies and taken when the
// whole record was read.
#include "lib/platform/stream_file.h"
#include "lib/textlayout/bc_base.h"

namespace {

// One shared span, so that lookups past a table's end can return a reference that stays valid.
const qvUnitSpan& Zero() {
  static const qvUnitSpan zero(qvUnitSpan::UnitInch, 0);
  return zero;
}

// An empty table: grow step 4, zero spans past its end.
qvArchArray<qvUnitSpan> NewTable() {
  qvArchArray<qvUnitSpan> t(Zero());
  t.SetGrowBy(4);
  return t;
}

// A reference to an existing entry points into the table, so it should be used before the table is
// changed.
const qvUnitSpan& Entry(const qvArchArray<qvUnitSpan>& t, unsigned i) { return i < t.Count() ? t[i] : Zero(); }

void SetEntry(qvArchArray<qvUnitSpan>& t, unsigned i, const qvUnitSpan& v) {
  // Growing covers the gap as well: setting entry 3 of an empty table makes its count 4.
  if (i >= t.Count()) t.SetCount(i + 1);
  t[i] = v;
}

bool SameTable(const qvArchArray<qvUnitSpan>& a, const qvArchArray<qvUnitSpan>& b) {
  // Counts must match too. A table with an extra zero entry at its end differs from the shorter
  // one, although Entry reads both alike.
  if (a.Count() != b.Count()) return false;
  for (uint32_t i = 0; i < a.Count(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

qvUnitSpan ReadSpan(qvStreamFile* f) {
  qvUnitSpan s(qvUnitSpan::UnitInch, 0);
  s.Deserialize(f);
  return s;
}

}  // namespace

// Bars and spaces of varying width.

qvBcVarWidth::qvBcVarWidth() : barHeight_(Zero()), widths_(NewTable()), spaces_(NewTable()) {}

// Both tables start empty, so each width and space reads as zero until a derived constructor sets
// it, as the 2 of 5 and EAN classes do.
qvBcVarWidth::qvBcVarWidth(int checksum, TextCode code, const qvUnitSpan& barHeight)
    : qvBarcode(checksum, code), barHeight_(barHeight), widths_(NewTable()), spaces_(NewTable()) {}

qvBcVarWidth::qvBcVarWidth(const qvBcVarWidth& o)
    : qvBarcode(o), barHeight_(o.barHeight_), widths_(o.widths_), spaces_(o.spaces_) {}

qvBcVarWidth& qvBcVarWidth::operator=(const qvBcVarWidth& o) {
  if (this == &o) return *this;
  qvBarcode::operator=(o);
  barHeight_ = o.barHeight_;
  widths_ = o.widths_;
  spaces_ = o.spaces_;
  return *this;
}

bool qvBcVarWidth::operator==(const qvBcVarWidth& o) const {
  return qvBarcode::operator==(o) && barHeight_ == o.barHeight_ && SameTable(widths_, o.widths_) &&
         SameTable(spaces_, o.spaces_);
}

const qvUnitSpan& qvBcVarWidth::BarWidth(unsigned i) const { return Entry(widths_, i); }
const qvUnitSpan& qvBcVarWidth::BarSpace(unsigned i) const { return Entry(spaces_, i); }
void qvBcVarWidth::BarWidth(unsigned i, const qvUnitSpan& w) { SetEntry(widths_, i, w); }
void qvBcVarWidth::BarSpace(unsigned i, const qvUnitSpan& w) { SetEntry(spaces_, i, w); }

// Deserialize reads in this same order: base record, version, bar height, widths, spaces. Changing
// the order on one side alone makes the fields be read from the wrong place. The caller's flags go
// to the qvArchObj part only; the nested parts get 0.
void qvBcVarWidth::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  qvBarcode::Serialize(f, 0);
  RecordVersion(f, 0);
  barHeight_.Serialize(f, 0);
  widths_.Serialize(f, 0);
  spaces_.Serialize(f, 0);
  f->EndSerialize();
}

void qvBcVarWidth::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  // The base part is held back here and applied by TakeRecord only after EndDeserialize. An
  // exception from a read therefore leaves the height and both tables as they were.
  PendingRecord base = ReadRecord(f);
  CheckVersion(f, 0);
  const qvUnitSpan height = ReadSpan(f);
  Table widths = NewTable(), spaces = NewTable();
  widths.Deserialize(f);
  spaces.Deserialize(f);
  f->EndDeserialize();
  TakeRecord(base);
  barHeight_ = height;
  widths_ = widths;
  spaces_ = spaces;
}

// Bars of varying height.

qvBcVarHeight::qvBcVarHeight() : heights_(NewTable()), barWidth_(Zero()), barSpace_(Zero()) {}

// The reverse of qvBcVarWidth: one width and one space serve the whole symbol, and the table holds
// the heights.
qvBcVarHeight::qvBcVarHeight(int checksum, TextCode code, const qvUnitSpan& barWidth, const qvUnitSpan& barSpace)
    : qvBarcode(checksum, code), heights_(NewTable()), barWidth_(barWidth), barSpace_(barSpace) {}

qvBcVarHeight::qvBcVarHeight(const qvBcVarHeight& o)
    : qvBarcode(o), heights_(o.heights_), barWidth_(o.barWidth_), barSpace_(o.barSpace_) {}

qvBcVarHeight& qvBcVarHeight::operator=(const qvBcVarHeight& o) {
  if (this == &o) return *this;
  qvBarcode::operator=(o);
  heights_ = o.heights_;
  barWidth_ = o.barWidth_;
  barSpace_ = o.barSpace_;
  return *this;
}

bool qvBcVarHeight::operator==(const qvBcVarHeight& o) const {
  return qvBarcode::operator==(o) && SameTable(heights_, o.heights_) && barWidth_ == o.barWidth_ &&
         barSpace_ == o.barSpace_;
}

const qvUnitSpan& qvBcVarHeight::BarHeight(unsigned i) const { return Entry(heights_, i); }
void qvBcVarHeight::BarHeight(unsigned i, const qvUnitSpan& h) { SetEntry(heights_, i, h); }

qvUnitSpan qvBcVarHeight::MaxHeight() const {
  qvUnitSpan tallest = Zero();
  // The first entry is taken whatever its value, so a table of negative spans yields the largest
  // of them and not zero. An empty table yields zero.
  for (uint32_t i = 0; i < heights_.Count(); ++i)
    if (i == 0 || heights_[i] > tallest) tallest = heights_[i];
  return tallest;
}

// Here the table comes before the two single spans, unlike in qvBcVarWidth, and Deserialize
// follows that order.
void qvBcVarHeight::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  qvBarcode::Serialize(f, 0);
  RecordVersion(f, 0);
  heights_.Serialize(f, 0);
  barWidth_.Serialize(f, 0);
  barSpace_.Serialize(f, 0);
  f->EndSerialize();
}

void qvBcVarHeight::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  PendingRecord base = ReadRecord(f);
  CheckVersion(f, 0);
  Table heights = NewTable();
  heights.Deserialize(f);
  // The two declarators are evaluated from left to right, so the width is read before the space,
  // as Serialize wrote them. Swapping them would exchange the values.
  const qvUnitSpan width = ReadSpan(f), space = ReadSpan(f);
  f->EndDeserialize();
  TakeRecord(base);
  // Members are assigned only from here on, after the whole record has been read and the base
  // applied.
  heights_ = heights;
  barWidth_ = width;
  barSpace_ = space;
}
