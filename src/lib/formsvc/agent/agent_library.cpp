// The agent library's registration with the utility library.
#include "lib/platform/startup.h"

namespace {

qvVersionChecker g_kivoagentVersion(kQvUtilityVersion, "kivoagent");

}  // namespace
