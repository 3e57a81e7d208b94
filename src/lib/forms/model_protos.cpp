// Prototype resolution after a load: every node that uses a prototype by reference, then
// every one that uses one by value, is asked to resolve; a node whose prototype still
// waits goes to the back of the line. A full round in which no node resolved ends the
// loop (prototypes that wait for each other would otherwise keep it going for ever), and
// each node left is reported as a bad "use". A node whose resolution fails (a copy past the
// model's node limit) is done with: its error joins the model's error list, as the errors
// of loading do, and the other nodes go on.
#include <deque>

#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/proto.h"

void KivoModelImpl::resolveProtos() {
  KivoNode self(this);
  for (const KivoUseTypeEnum* useType : {&KivoUseTypeEnum::BYREF, &KivoUseTypeEnum::BYVAL}) {
    KivoNodeList users;
    KivoProtoFilter filter(*useType);
    users.filterNodes(&filter, self, 0);
    std::deque<KivoNode> line;
    for (unsigned i = 1; i <= users.length(); ++i) line.push_back(users[i]);
    size_t waitedInARow = 0;
    while (!line.empty() && waitedInARow < line.size()) {
      KivoNode next = line.front();
      line.pop_front();
      int resolved = 1;
      try {
        resolved = KivoProtoableNode(next).performResolveProtos();
      } catch (const qvExFull& error) {
        addErrorList(error);
      }
      if (resolved) {
        waitedInARow = 0;
      } else {
        line.push_back(next);
        ++waitedInARow;
      }
    }
    for (KivoNode& left : line) {
      KivoNodeImpl* n = left.nodeImpl();
      const qvString use = n->isPropertySpecified(Kivo::useTag(), 1, 1) ? qvString(n->getProperty(Kivo::useTag(), 1).toString()) : qvString();
      n->foundBadAttribute(Kivo::useTag(), use);
    }
  }
}
