// Model events: listeners registered per node at three scopes, and dispatch that queues
// the events posted while one is being delivered, so that deliveries never nest.
//
//   scope 0  events whose source is the node itself
//   scope 1  ... or one of its children
//   scope 2  ... or any node below it
//
// A listener that raises ends the dispatch: the flag is cleared, the events queued during
// it are dropped and the exception passes on; later posts dispatch normally.
#include "lib/core/qvexception.h"
#include "lib/forms/kivofactory.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/node_message_ids.h"

KivoModelImpl::Registry* KivoModelImpl::registry(int scope) {
  if (scope < 0 || scope > 2) QvExThrow(KivoMsg::kNotSupported);
  return &listeners_[scope];
}

void KivoModelImpl::addListener(KivoNode& node, KivoEventListener& listener, int scope) {
  Registry* r = registry(scope);
  const KivoNodeID& id = node.nodeImpl()->getNodeID();
  ListenerList& list = (*r)[id[id.Count() - 1]];
  for (KivoEventListener* l : list)
    if (l == &listener) return;
  list.push_back(&listener);
}

void KivoModelImpl::removeListener(KivoNode& node, KivoEventListener& listener, int scope) {
  Registry* r = registry(scope);
  const KivoNodeID& id = node.nodeImpl()->getNodeID();
  auto it = r->find(id[id.Count() - 1]);
  if (it == r->end()) return;
  ListenerList& list = it->second;
  for (auto at = list.begin(); at != list.end(); ++at) {
    if (*at == &listener) {
      list.erase(at);
      break;
    }
  }
  if (list.empty()) r->erase(it);
}

void KivoModelImpl::removeListener(KivoNode& node, KivoEventListener& listener) {
  for (int scope = 0; scope < 3; ++scope) removeListener(node, listener, scope);
}

void KivoModelImpl::removeAllListeners() {
  for (Registry& r : listeners_) r.clear();
}

void KivoModelImpl::notifyList(const Registry& registry, intptr_t key, const KivoModelEvent& event) {
  auto it = registry.find(key);
  if (it == registry.end()) return;
  // A copy: registrations made by the listeners count from the next list on.
  const ListenerList list = it->second;
  for (KivoEventListener* l : list) l->handleKivoModelEvent(event);
}

void KivoModelImpl::notifyListeners(KivoModelEvent& event) {
  KivoNode source(event.getSource());
  if (source.isNull()) return;
  const KivoNodeID path = source.nodeImpl()->getNodeID();
  const uint32_t n = path.Count();
  if (n == 0) return;
  notifyList(listeners_[0], path[n - 1], event);
  notifyList(listeners_[1], path[n - 1], event);
  if (n >= 2) notifyList(listeners_[1], path[n - 2], event);
  for (uint32_t i = n; i-- > 0;) notifyList(listeners_[2], path[i], event);
}

void KivoModelImpl::postEvent(KivoModelEvent& event) {
  if (!dispatch_) return;
  if (dispatching_) {
    queue_.Append(event);
    return;
  }
  dispatching_ = 1;
  try {
    notifyListeners(event);
    while (queue_.Count() > 0) {
      KivoModelEvent next(queue_[0]);
      queue_.RemoveAt(0);
      notifyListeners(next);
    }
  } catch (...) {
    dispatching_ = 0;
    queue_.Free();
    throw;
  }
  dispatching_ = 0;
}
