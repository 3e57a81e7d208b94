// The library's start-up: its version record under "text" and the prototypes of its
// archivable classes, registered under their type ids: attributes, tabs, the attribute
// pool, baseline shifts, the stream, fields, positions and the seven stream items. The
// shared maps, default attributes and tab lists are built on first use and go when the
// library unloads.
#include "lib/platform/startup.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/attr_pool.h"
#include "lib/richtext/baseline_shift.h"
#include "lib/richtext/stream_item.h"
#include "lib/richtext/tab.h"
#include "lib/richtext/text_field.h"
#include "lib/richtext/text_posn.h"
#include "lib/richtext/text_stream.h"

namespace {

// An item prototype: items are counted, so the prototype is released, not destroyed.
class ItemPrototype {
 public:
  explicit ItemPrototype(qvTextStrItem* item) : item_(item) {}
  ItemPrototype(const ItemPrototype&) = delete;
  ItemPrototype& operator=(const ItemPrototype&) = delete;
  ~ItemPrototype() { item_->Release(); }

 private:
  qvTextStrItem* item_;
};

qvVersionChecker g_textVersion("1.3.2211.0", "text");
qvRegistryMgr g_textRegistry;

const qvRegObj& kSample = qvRegObj::Sample();
const qvTextAttr g_protoAttr(kSample);
const qvTextTab g_protoTab(kSample);
const qvTextTabList g_protoTabList(kSample);
const qvTextAttrPool g_protoPool(kSample);
const qvBaselineShift g_protoShift(kSample);
const qvTextStream g_protoStream(kSample);
const qvTextField g_protoField(kSample);
const qvTextPosn g_protoPosn(kSample);
const ItemPrototype g_protoItems[] = {
    ItemPrototype(new qvTextStrText(kSample)),   ItemPrototype(new qvTextStrAttr(kSample)),
    ItemPrototype(new qvTextStrField(kSample)),  ItemPrototype(new qvTextStrEmbed(kSample)),
    ItemPrototype(new qvTextStrEnd(kSample)),    ItemPrototype(new qvTextStrIndent(kSample)),
    ItemPrototype(new qvTextStrPara(kSample)),
};

}  // namespace
