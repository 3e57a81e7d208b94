// The library's start-up: its version record and the prototypes of its archivable classes,
// registered under their type ids so that records read by type make them. The registry
// lives while the library holds its manager; the prototypes go when it unloads.
#include "lib/graphics/attr.h"
#include "lib/graphics/colour.h"
#include "lib/graphics/devcmd.h"
#include "lib/graphics/font.h"
#include "lib/graphics/logo.h"
#include "lib/graphics/page.h"
#include "lib/graphics/pool.h"
#include "lib/graphics/typeface.h"
#include "lib/platform/startup.h"

namespace {

qvVersionChecker g_graphicVersion(kQvUtilityVersion, "qvgraphic");
qvRegistryMgr g_graphicRegistry;

const qvRegObj& kSample = qvRegObj::Sample();
const qvGfxColour g_protoColour(kSample);
const qvGfxLogo g_protoLogo(kSample);
const qvGfxTypeface g_protoTypeface(kSample);
const qvGfxFont g_protoFont(kSample);
const qvGfxAttrPool g_protoPool(kSample);
const qvGfxTextAttr g_protoTextAttr(kSample);
const qvGfxLineAttr g_protoLineAttr(kSample);
const qvGfxFillAttr g_protoFillAttr(kSample);
const qvGfxPgSize g_protoPgSize(kSample);
const qvGfxPgOrient g_protoPgOrient(kSample);
const qvGfxPgDuplex g_protoPgDuplex(kSample);
const qvGfxPgInput g_protoPgInput(kSample);
const qvGfxPgOutput g_protoPgOutput(kSample);
const qvGfxPageDesc g_protoPageDesc(kSample);
const qvGfxDevCaretPosn g_protoCaretPosn(kSample);
const qvGfxDevCaretSize g_protoCaretSize(kSample);
const qvGfxDevGeneric g_protoGeneric(kSample);
const qvGfxDevStartPage g_protoStartPage(kSample);
const qvGfxDevPaintStart g_protoPaintStart(kSample);
const qvGfxDevStartDoc g_protoStartDoc(kSample);

}  // namespace
