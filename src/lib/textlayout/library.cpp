// The text layout's part of the library start-up: the prototypes of its archivable
// classes (the display streams and the barcodes), registered under their type ids.
#include "lib/platform/startup.h"
#include "lib/textlayout/bc_code128.h"
#include "lib/textlayout/bc_code39_codabar.h"
#include "lib/textlayout/bc_postal.h"
#include "lib/textlayout/bc_two_of_five.h"
#include "lib/textlayout/bc_upcean.h"
#include "lib/textlayout/disp_str.h"

namespace {

// It is defined ahead of the prototypes because objects at namespace scope in one source file are
// initialised in the order they are defined and destroyed in reverse. The manager therefore exists
// before the first prototype is constructed and goes after the last one.
qvRegistryMgr g_layoutRegistry;

// The sample is the constructor argument of every prototype below, so it has to be bound before
// the first of them.
const qvRegObj& kLayoutSample = qvRegObj::Sample();
// Nothing here uses the prototypes by name: constructing them is their whole purpose, so one that
// looks unused must stay. They have internal linkage and cannot be reached from other source
// files.
const qvTextBlock g_protoBlock(kLayoutSample);
const qvTextGrow g_protoGrow(kLayoutSample);
const qvTextLabel g_protoLabel(kLayoutSample);


// The barcode symbologies.
const qvBc128ALG g_protoBc128ALG(kLayoutSample);
// There is one object for each concrete symbology, variants with and without a check included.
const qvBc128ANORM g_protoBc128ANORM(kLayoutSample);
const qvBc128BLG g_protoBc128BLG(kLayoutSample);
const qvBc128BNORM g_protoBc128BNORM(kLayoutSample);
const qvBc128CLG g_protoBc128CLG(kLayoutSample);
const qvBc128CSM g_protoBc128CSM(kLayoutSample);
const qvBc128CM g_protoBc128CM(kLayoutSample);
const qvBc128CMNoCheck g_protoBc128CMNoCheck(kLayoutSample);
const qvBcUc128C g_protoBcUc128C(kLayoutSample);
const qvBc25IndNoCheck g_protoBc25IndNoCheck(kLayoutSample);
const qvBc25IndCheck g_protoBc25IndCheck(kLayoutSample);
const qvBc25MtxCheck g_protoBc25MtxCheck(kLayoutSample);
const qvBc25MtxNoCheck g_protoBc25MtxNoCheck(kLayoutSample);
const qvBc25IntCheck g_protoBc25IntCheck(kLayoutSample);
const qvBc25IntNoCheck g_protoBc25IntNoCheck(kLayoutSample);
const qvBc39CpNoCheck g_protoBc39CpNoCheck(kLayoutSample);
const qvBc39MdNoCheck g_protoBc39MdNoCheck(kLayoutSample);
const qvBc39LgNoCheck g_protoBc39LgNoCheck(kLayoutSample);
const qvBc39SmCheck g_protoBc39SmCheck(kLayoutSample);
const qvBc39SmNoCheck g_protoBc39SmNoCheck(kLayoutSample);
const qvBcCodabr g_protoBcCodabr(kLayoutSample);
const qvBcEan13Check g_protoBcEan13Check(kLayoutSample);
const qvBcEan8Check g_protoBcEan8Check(kLayoutSample);
const qvBcUpcCheck g_protoBcUpcCheck(kLayoutSample);
const qvBcZip g_protoBcZip(kLayoutSample);
const qvBcZip4 g_protoBcZip4(kLayoutSample);
const qvBcZipDpbc g_protoBcZipDpbc(kLayoutSample);

}  // namespace
