// The data schema: built once, under the forms schema mutex, before anyone can read it.
#include <atomic>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/node_names.h"
#include "lib/formsvc/data/data_factory.h"
#include "lib/formsvc/data/data_ids.h"
#include "lib/platform/mutex.h"

namespace {

// Describes the three node classes of the data library by the attributes and children they take,
// and makes nodes from class names. The class schemas are statics joined in one KivoDataSchema,
// which getDataSchema builds at the first request and shares from then on. Attribute and child
// lists end with a null pointer; the class table does not and is walked by a fixed count.
const qvString* const* dataAttributes() {
  static const qvString* const list[] = {&Kivo::nameTag(), &Kivo::IDTag(), nullptr};
  return list;
}

// Class-table order: the names sorted as qvString orders them.
const qvString* const* dataClasses() {
  static const qvString* const list[] = {&Kivo::dataGroup(), &Kivo::dataModel(), &Kivo::dataValue()};
  return list;
}

}  // namespace

// A model takes groups as children, a group takes groups and values, and a value takes further
// values only.
const KivoNodeSchema& KivoDataSchema::getKivoDataModelSchema() {
  static const KivoChildReln* const children[] = {&Kivo::dataGroupChild(), nullptr};
  static const KivoNodeSchema schema(dataAttributes(), children);
  return schema;
}

const KivoNodeSchema& KivoDataSchema::getKivoDataGroupSchema() {
  static const KivoChildReln* const children[] = {&Kivo::dataGroupChild(), &Kivo::dataValueChild(), nullptr};
  static const KivoNodeSchema schema(dataAttributes(), children);
  return schema;
}

const KivoNodeSchema& KivoDataSchema::getKivoDataValueSchema() {
  static const KivoChildReln* const children[] = {&Kivo::dataValueChild(), nullptr};
  static const KivoNodeSchema schema(dataAttributes(), children);
  return schema;
}

KivoDataSchema::KivoDataSchema() {
  addClass(Kivo::dataValue(), getKivoDataValueSchema());
  addClass(Kivo::dataGroup(), getKivoDataGroupSchema());
  addClass(Kivo::dataModel(), getKivoDataModelSchema());
  addDefault(Kivo::IDTag(), KivoString(qvString::EmptyString()));
  initSchema();
}

const KivoDataSchema& KivoDataSchema::getDataSchema() {
  static std::atomic<const KivoDataSchema*> built{nullptr};
  // The fast path takes no lock. The acquire load pairs with the release store below, so a thread
  // that sees the pointer also sees the finished schema.
  const KivoDataSchema* s = built.load(std::memory_order_acquire);
  if (s) return *s;
  qvAcquireMutex hold(getKivoSchemaMutex());
  // Another thread may have built the schema while this one waited for the mutex.
  s = built.load(std::memory_order_acquire);
  if (!s) {
    static const KivoDataSchema schema;
    s = &schema;
    built.store(s, std::memory_order_release);
  }
  return *s;
}

qvObjArrayList KivoDataSchema::getDataClassNames() {
  qvObjArrayList list(4);
  // The count 3 is the length of dataClasses and must change with it, here and in getInstance.
  for (int i = 0; i < 3; ++i) list.add(qvStr(*dataClasses()[i]));
  return list;
}

KivoNode KivoDataSchema::getInstance(const qvString& className, const KivoDataModel& model, int flag) {
  KivoDataModelImpl* impl = model.isNull() ? nullptr : model.dataImpl();
  for (int i = 0; i < 3; ++i) {
    const qvString& cls = *dataClasses()[i];
    if (!KivoSameName(cls, className)) continue;
    qvDomNode node;
    // Without a model there is nothing to make an element with, so the peer stays null even when
    // flag is set.
    if (flag && impl) node = impl->newElement(cls);
    KivoObject made;
    // The index is the place in dataClasses: 0 is the group, 1 the model, 2 the value. Reordering
    // that table alone would make the wrong kind of node.
    if (i == 0) made = KivoDataGroup().getInstance(impl, node);
    else if (i == 1) made = KivoDataModel().getInstance(impl, node);
    else made = KivoDataValue().getInstance(impl, node);
    return KivoNode(static_cast<const qvObjWrap&>(made));
  }
  throw qvExFull(qvFormatPos(KivoDataMsg::kNoSuchClass, className));
}
