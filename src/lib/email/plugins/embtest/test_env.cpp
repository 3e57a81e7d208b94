// The test mail system's environment: the VIM transport with the store root of its own
// setting.
#include "lib/email/plugins/embtest/test_env.h"

#include "lib/platform/qvprefhandler.h"

qvEmTestEnv::qvEmTestEnv(qvPrefHandler* handler) : qvEmVimEnv(handler) {
  if (!handler) return;
  qvString root;
  handler->Load(qvString(u"EmTest"), qvString(u"FileName"), qvString(u""), root);
  root.Trim();
  if (!root.IsEmpty()) StorePath(root);
}
