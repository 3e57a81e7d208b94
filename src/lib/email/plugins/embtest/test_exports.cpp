// The test mail system's one export, QvGetPnpObj, and its library state (the unload
// sequence at destruction).
#include "lib/email/plugins/embtest/test_env.h"
#include "lib/platform/qvprefhandler.h"

namespace {

qvPrefHandler* testHandler = nullptr;
// Defined in this order: the state goes first at unload, while the factory still exists.
qvPnpDllImpl<qvEmTestEnv> testFactory(testHandler);
qvEmPlugInLibrary testLibrary(&testFactory, testHandler);

}  // namespace

extern "C" __attribute__((visibility("default"))) qvPnpObj* QvGetPnpObj(qvPrefHandler* handler) noexcept {
  return testLibrary.GetPnpObj(handler);
}
