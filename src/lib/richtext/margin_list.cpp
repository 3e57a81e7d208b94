/*
 * Copies a margin list into fresh items and turns a key into its one-based place.
 */
#include "lib/richtext/margin_list.h"

void qvTextCopyMarginList(qvTextMarginList& to, const qvTextMarginList& from) {
  // A self-copy would lose its entries to Clear.
  if (&to == &from) return;
  to.Clear();
  for (uint32_t i = 0; i < from.Count(); ++i) to.Append(new qvMapItem<long, qvString>(*from[i]));
  to.DefaultItem() = const_cast<qvTextMarginList&>(from).DefaultItem();
}

unsigned qvTextMarginLevel(const qvTextMarginList& list, long key) {
  for (uint32_t i = 0; i < list.Count(); ++i)
    if (list[i]->key == key) return i + 1;
  return 0;
}
