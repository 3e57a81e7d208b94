// qvGfxCharWidth: storing, looking up, comparing and archiving widths.
#include "lib/graphics/charwidth.h"

#include <algorithm>

#include "lib/platform/stream_file.h"

namespace {

// Keeps widths as plain integers in one unit and makes spans of them only on request. Set fixes
// the unit with the first width, converts later widths to it and sends characters below 255 to the
// array, the rest to the map; Lookup follows the same split and answers through Construct.
// Construct fills the single static span here, which all tables share, so a lookup in one table
// also overwrites an answer taken from another.
qvUnitSpan& SharedWidthSpan() {
  static qvUnitSpan span;
  return span;
}

}  // namespace

// The map's default value is -1 as well, so an unset character reads as -1 from either store.
qvGfxCharWidth::qvGfxCharWidth() { std::fill(std::begin(widths_), std::end(widths_), -1); }

qvGfxCharWidth& qvGfxCharWidth::operator=(const qvGfxCharWidth& o) {
  // Without this test, self-assignment would empty the map before copying from it.
  if (this == &o) return *this;
  unitKnown_ = o.unitKnown_;
  unit_ = o.unit_;
  std::copy(std::begin(o.widths_), std::end(o.widths_), std::begin(widths_));
  map_.Clear();
  for (uint32_t i = 0; i < o.map_.Count(); ++i) map_.Insert(o.map_[i]->key, o.map_[i]->value);
  return *this;
}

void qvGfxCharWidth::Set(uint16_t ch, const qvUnitSpan& width) {
  // Numbers already stored are not rescaled, so the unit must stay put once a width has been
  // stored in it.
  if (!unitKnown_) {
    unit_ = width.Units();
    unitKnown_ = 1;
  }
  const int32_t value = width.ValueAsUnit(unit_);
  if (ch < kArrayChars) {
    widths_[ch] = value;
    return;
  }
  // A miss returns the map's default item. Writing to that would change the answer for every
  // character not in the map, hence the insert.
  qvMapItem<uint16_t, int32_t>* item = map_.Lookup(ch);
  if (item != &map_.DefaultItem()) item->value = value;
  else map_.Insert(ch, value);
}

const qvUnitSpan& qvGfxCharWidth::Construct(int32_t value) const {
  qvUnitSpan& span = SharedWidthSpan();
  span.Set(unit_, value);
  return span;
}

const qvUnitSpan& qvGfxCharWidth::Lookup(uint16_t ch) const {
  if (ch < kArrayChars) return Construct(widths_[ch]);
  return Construct(map_.Lookup(ch)->value);
}

// Comparing the maps position by position works because they are sorted by character. Equal
// lengths held in different units count as different.
bool qvGfxCharWidth::operator==(const qvGfxCharWidth& o) const {
  if (unit_ != o.unit_ || !std::equal(std::begin(widths_), std::end(widths_), std::begin(o.widths_))) return false;
  if (map_.Count() != o.map_.Count()) return false;
  for (uint32_t i = 0; i < map_.Count(); ++i)
    if (map_[i]->key != o.map_[i]->key || map_[i]->value != o.map_[i]->value) return false;
  return true;
}

void qvGfxCharWidth::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  RecordVersion(f, 0);
  f->WriteNum(static_cast<uint32_t>(unit_));
  for (int32_t w : widths_) f->WriteNum(w);
  f->WriteNum(map_.Count());
  for (uint32_t i = 0; i < map_.Count(); ++i) {
    *f << map_[i]->key;
    f->WriteNum(map_[i]->value);
  }
  f->EndSerialize();
}

// No type id is read here, so one written because of the flags must already have been consumed.
void qvGfxCharWidth::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  CheckVersion(f, 0);
  uint32_t unit = qvUnitSpan::UnitPoint;
  f->ReadNum(&unit);
  for (int32_t& w : widths_) f->ReadNum(&w);
  uint32_t count = 0;
  f->ReadNum(&count);
  // Each item is a 16-bit character and a number of at least one byte.
  f->CheckRecordCount(count, 3);
  map_.Clear();
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t ch = 0;
    int32_t w = -1;
    *f >> ch;
    f->ReadNum(&w);
    // Sorted by character as the writer wrote them; a character written twice (only a
    // damaged record has that) keeps the later width, as Set would.
    qvMapItem<uint16_t, int32_t>* item = map_.Lookup(ch);
    if (item != &map_.DefaultItem()) item->value = w;
    else map_.Insert(ch, w);
  }
  unit_ = static_cast<qvUnitSpan::UnitCode>(unit);
  // The record's unit now binds: a later Set converts to it even if every width read was -1.
  unitKnown_ = 1;
  f->EndDeserialize();
}
