// A plug-in that makes no mail environment: it takes the handler it is given and answers
// nothing, so the host is left without a mail environment.
#include "lib/platform/pnp.h"
#include "lib/platform/qvprefhandler.h"

extern "C" __attribute__((visibility("default"))) qvPnpObj* QvGetPnpObj(qvPrefHandler* handler) {
  delete handler;
  return nullptr;
}
