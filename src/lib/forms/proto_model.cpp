// A model's prototype resolution after a load: every user of a prototype by reference, then
// every user by value, is resolved in rounds. A by-value user whose prototype still waits
// goes to the back of the list; a round in which no node resolved ends the loop (the rest
// wait on each other, or on themselves), and each node left is reported like a bad "use"
// (29217). An error while one node resolves goes into the model's error list and the rest
// carry on, as errors of a load do.
#include <deque>

#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/proto.h"

void KivoModelImpl::resolveProtos() {
  for (const KivoUseTypeEnum* useType : {&KivoUseTypeEnum::BYREF, &KivoUseTypeEnum::BYVAL}) {
    KivoProtoFilter filter(*useType);
    KivoNodeList users;
    KivoNode self(this);
    users.filterNodes(&filter, self, 0);
    std::deque<KivoProtoableNode> pending;
    for (unsigned i = 1; i <= users.length(); ++i) pending.emplace_back(users.item(i));
    while (!pending.empty()) {
      int resolved = 0;
      for (size_t round = pending.size(); round > 0; --round) {
        const KivoProtoableNode node = pending.front();
        pending.pop_front();
        try {
          if (!node.performResolveProtos()) {
            pending.push_back(node);
            continue;
          }
        } catch (const qvExFull& e) {
          addErrorList(e);
        }
        resolved = 1;
      }
      if (resolved) continue;
      for (const KivoProtoableNode& left : pending) {
        const qvString use = left.getProperty(Kivo::useTag(), 1).toString();
        left.nodeImpl()->foundBadAttribute(Kivo::useTag(), use);
      }
      break;
    }
  }
}
