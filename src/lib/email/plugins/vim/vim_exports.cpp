// The plug-in's one export, QvGetPnpObj, and the library state whose destruction at
// unload runs the unload sequence (PnpCleanup, the environment, the handler).
#include "lib/email/plugins/vim/vim_env.h"
#include "lib/platform/qvprefhandler.h"

namespace {

qvPrefHandler* vimHandler = nullptr;
// Defined in this order: the state goes first at unload, while the factory still exists.
qvPnpDllImpl<qvEmVimEnv> vimFactory(vimHandler);
qvEmPlugInLibrary vimLibrary(&vimFactory, vimHandler);

}  // namespace

extern "C" __attribute__((visibility("default"))) qvPnpObj* QvGetPnpObj(qvPrefHandler* handler) noexcept {
  return vimLibrary.GetPnpObj(handler);
}
