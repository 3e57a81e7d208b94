// The environment's private record: the areas waiting to be painted (owned), the table
// of substitute face names sorted by name without regard to case (owning the
// substitutes), whether it is loaded, and the exceptions kept from paint handlers.
#pragma once

#include <memory>

#include "lib/core/lookup_map.h"
#include "lib/core/ptr_array.h"
#include "lib/core/qvexception.h"
#include "lib/graphics/env.h"

struct qvGfxEnv::Private {
  qvPtrArray<qvGfxInvalidArea*> areas;
  qvLookupMap<qvString, qvString*> substitutes;
  int substitutesLoaded = 0;
  qvExFull paintExceptions;

  ~Private() {
    for (uint32_t i = 0; i < areas.Count(); ++i) delete areas[i];
    for (uint32_t i = 0; i < substitutes.Count(); ++i) delete substitutes[i]->value;
  }
};
