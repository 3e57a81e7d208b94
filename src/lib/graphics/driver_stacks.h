// The driver's owned record: the offset, angle and clip stacks and the object cache, each
// an array growing by 4 (the cache by its size).
#pragma once

#include "lib/core/assoc.h"
#include "lib/core/collection.h"
#include "lib/core/qvgeometry.h"
#include "lib/graphics/cache.h"
#include "lib/graphics/driver.h"

using qvGfxAngleEntry = qvAssoc<qvAngle, qvCoordPair>;
using qvGfxCacheEntry = qvAssoc<qvGfxCacheItem*, qvGfxCacheObj*>;

struct qvGfxDriver::Stacks {
  qvArray<qvCoordPair> offsets{qvCoordPair(qvUnitSpan(qvUnitSpan::UnitInch, 0), qvUnitSpan(qvUnitSpan::UnitInch, 0))};
  qvArray<qvGfxAngleEntry> angles;
  qvArray<qvRect> clips;
  qvArray<qvGfxCacheEntry> cache;
};
