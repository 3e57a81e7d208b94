// A walk over a child list that survives changes the visited child makes: the list's
// attached iterator moves on when the child removes itself and keeps its place when
// nodes are inserted before it.
#pragma once

#include "lib/data/data_node.h"

template <class F>
void qvDataChildWalk(qvDataNodeList& list, F visit) {
  qvCollectionIter<void*> it(&list.Collection());
  auto* child = static_cast<qvDataNode*>(it.First());
  while (it.OnElement() && child) {
    visit(child);
    if (!it.OnElement()) break;
    auto* now = static_cast<qvDataNode*>(it.Current());
    child = now == child ? static_cast<qvDataNode*>(it.Next()) : now;
  }
}
