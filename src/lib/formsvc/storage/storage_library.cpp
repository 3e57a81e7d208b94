// The storage library's registration with the utility library.
#include "lib/platform/startup.h"

namespace {

qvVersionChecker g_kivoserviceVersion(kQvUtilityVersion, "kivoservice");

}  // namespace
