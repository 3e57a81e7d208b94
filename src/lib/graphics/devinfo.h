// qvGfxDevInfo: a device's resolution and how lengths are fitted to its dots.
//
// Record: [type id when flags bit 0] | version 0 (u) | driver type (16 bits) |
//         dots per inch (s) | dot action (u)
// A count of dots per inch of 0 or less, given or read, is stored as 1: the dot size is
// 72,000 divided by it.
#pragma once

#include <cstdint>

#include "lib/core/qvobj.h"
#include "lib/core/qvunitspan.h"
#include "lib/graphics/gfx_ids.h"

class qvGfxDevInfo : public qvArchObj {
 public:
  // 0 snaps lengths down onto the dot grid, 1 rounds to the nearest dot, 3 rounds unless
  // the caller exempts the length; any other code leaves lengths alone.
  enum DotCode : uint32_t { DotGrid = 0, DotRound = 1, DotRoundUnlessExempt = 3 };

  qvGfxDevInfo() { DotsPerInch(1); }
  qvGfxDevInfo(const uint16_t& driverType, long dotsPerInch, DotCode action);
  qvGfxDevInfo(const uint16_t& driverType, long dotsPerInch, int round);
  qvGfxDevInfo(const qvGfxDevInfo&) = default;
  explicit qvGfxDevInfo(const qvRegObj&);
  qvGfxDevInfo& operator=(const qvGfxDevInfo&) = default;

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxDevInfo(); }
  uint16_t Type() const override { return qvGfxType::kDevInfo; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  bool operator==(const qvGfxDevInfo& o) const {
    return driverType_ == o.driverType_ && dotsPerInch_ == o.dotsPerInch_ && action_ == o.action_;
  }
  bool operator!=(const qvGfxDevInfo& o) const { return !(*this == o); }

  uint16_t DriverType() const { return driverType_; }
  long DotsPerInch() const { return dotsPerInch_; }
  void DotsPerInch(long n);
  const qvUnitSpan& DotSize() const { return dotSize_; }
  DotCode DotAction() const { return action_; }
  void DotAction(DotCode action) { action_ = action; }
  // Fits span to the dots by the dot action; exempt turns action 3 into "leave alone".
  void AdjustToDots(qvUnitSpan& span, int exempt) const;

 private:
  uint16_t driverType_ = qvGfxType::kDriver;
  int32_t dotsPerInch_ = 1;
  qvUnitSpan dotSize_{qvUnitSpan::UnitInch, 72000};
  DotCode action_ = DotRound;
};
