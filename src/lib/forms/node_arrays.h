// Adding to the handle arrays of the node tree. The arrays grow by a fixed step (or by one
// on insertion), which makes wide trees quadratic to build; reserving twice the size at
// each power of two keeps an append O(1) amortised.
#pragma once

#include <cstdint>

#include "lib/core/objlist.h"

inline void KivoReserveAhead(qvObjArrayList& list) {
  const uint32_t n = list.isNull() ? 0 : list.size();
  if (n >= 4 && (n & (n - 1)) == 0) list.ensureCapacity(2 * n);
}

inline void KivoAddGrowing(qvObjArrayList& list, const qvObjWrap& item) {
  KivoReserveAhead(list);
  list.add(item);
}

inline void KivoInsertGrowing(qvObjArrayList& list, uint32_t index, const qvObjWrap& item) {
  KivoReserveAhead(list);
  list.add(index, item);
}
