/*
 * Destroying an object detaches its receiver, then notifies it once.
 */
#include "lib/platform/pnp.h"

qvPnpObj::~qvPnpObj() {
  if (qvPnpNotifyObj* n = notify_) {
    notify_ = nullptr;
    n->PnpFinalRelease();
  }
}
