// qvGfxCharWidth: the width table of a typeface or the width cache of a font. All widths
// are kept in one unit (the first stored width's); characters 0 to 254 sit in an array,
// the others in a sorted map. -1 means unknown.
//
// Record: [type id when flags bit 0] | version 0 (u) | unit (u) | 255 widths (s each) |
//         item count (u) | per item: character (16 bits), width (s)
// A character that a damaged record holds twice keeps its later width.
// The item count is checked against the record before anything is read into the map.
#pragma once

#include <cstdint>

#include "lib/core/lookup_map.h"
#include "lib/core/qvobj.h"
#include "lib/core/qvunitspan.h"
#include "lib/graphics/gfx_ids.h"

class qvGfxCharWidth : public qvArchObj {
 public:
  static constexpr uint32_t kArrayChars = 255;

  qvGfxCharWidth();
  qvGfxCharWidth(const qvGfxCharWidth& o) : qvGfxCharWidth() { *this = o; }
  qvGfxCharWidth& operator=(const qvGfxCharWidth& o);

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxCharWidth(); }
  uint16_t Type() const override { return qvGfxType::kCharWidth; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  bool operator==(const qvGfxCharWidth& o) const;
  bool operator!=(const qvGfxCharWidth& o) const { return !(*this == o); }

  void Set(uint16_t ch, const qvUnitSpan& width);
  // The answer is a shared span that the next lookup overwrites: callers copy it at once.
  const qvUnitSpan& Lookup(uint16_t ch) const;
  qvUnitSpan::UnitCode Unit() const { return unit_; }
  int UnitKnown() const { return unitKnown_; }
  uint32_t MapCount() const { return map_.Count(); }

 private:
  const qvUnitSpan& Construct(int32_t value) const;

  int unitKnown_ = 0;
  qvUnitSpan::UnitCode unit_ = qvUnitSpan::UnitPoint;
  int32_t widths_[kArrayChars];
  qvLookupMap<uint16_t, int32_t> map_{-1};
};
