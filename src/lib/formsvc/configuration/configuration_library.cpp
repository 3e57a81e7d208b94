// The configuration library's registration with the utility library.
#include "lib/platform/startup.h"

namespace {

qvVersionChecker g_kivoconfigurationVersion(kQvUtilityVersion, "kivoconfiguration");

}  // namespace
