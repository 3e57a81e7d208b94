// The library's start-up: its version record under "text" and the prototypes of its
// archivable classes, registered under their type ids. The shared maps, default
// attributes and tab lists are built on first use and go when the library unloads.
#include "lib/platform/startup.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/attr_pool.h"
#include "lib/richtext/baseline_shift.h"
#include "lib/richtext/tab.h"

namespace {

qvVersionChecker g_textVersion("1.3.2211.0", "text");
qvRegistryMgr g_textRegistry;

const qvRegObj& kSample = qvRegObj::Sample();
const qvTextAttr g_protoAttr(kSample);
const qvTextTab g_protoTab(kSample);
const qvTextTabList g_protoTabList(kSample);
const qvTextAttrPool g_protoPool(kSample);
const qvBaselineShift g_protoShift(kSample);

}  // namespace
