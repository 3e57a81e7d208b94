// The text layout's part of the library start-up: the prototypes of its archivable
// classes (the display streams), registered under their type ids.
#include "lib/platform/startup.h"
#include "lib/textlayout/disp_str.h"

namespace {

qvRegistryMgr g_layoutRegistry;

const qvRegObj& kLayoutSample = qvRegObj::Sample();
const qvTextBlock g_protoBlock(kLayoutSample);
const qvTextGrow g_protoGrow(kLayoutSample);
const qvTextLabel g_protoLabel(kLayoutSample);

}  // namespace
