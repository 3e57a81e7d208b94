// The margin list that the pre-parse writer collects and the in-line command writer reads:
// left margin positions in thousandths of a point (72,000 to the inch), ascending, each
// with its text in inches. Only the keys and their order decide an indent level.
#pragma once

#include "lib/core/lookup_map.h"
#include "lib/core/qvstring.h"

using qvTextMarginList = qvLookupMap<long, qvString>;

// to := from, entries and default item.
void qvTextCopyMarginList(qvTextMarginList& to, const qvTextMarginList& from);
// Indent levels of a position: i + 1 for the first key equal to it at index i, else 0.
unsigned qvTextMarginLevel(const qvTextMarginList& list, long key);
