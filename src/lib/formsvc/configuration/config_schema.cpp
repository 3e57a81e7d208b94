// The grammar singleton: filled once under the forms schema mutex; run-time registration
// takes the same mutex, since configuration models may load on several threads.
#include "lib/formsvc/configuration/config_schema.h"

#include <algorithm>

#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/node_names.h"
#include "lib/forms/proto.h"
#include "lib/forms/text_node.h"
#include "lib/formsvc/configuration/config_grammar.h"
#include "lib/formsvc/configuration/config_model.h"
#include "lib/platform/mutex.h"

namespace {

// The list ends with a null pointer, which the loop in isValidAttr relies on. Core keys, values
// and elements registered at run time share it; the root does not.
const qvString* const* elementAttributes() {
  static const qvString* const names[] = {&Kivo::IDTag(), &Kivo::useTag(), &Kivo::useTypeTag(), &Kivo::cfgValidateTag(),
                                          &Kivo::cfgDescTag(), nullptr};
  return names;
}

// A linear search by exact spelling. A null name matches only an entry whose name is null too. The
// result points into the vector, so for the added list it may be used only while the mutex is
// held, since a later push_back can move the entries.
const KivoConfigurationElement* findIn(const std::vector<KivoConfigurationElement>& list, const qvString& name) {
  for (const KivoConfigurationElement& e : list) {
    const qvString& n = e.classNameText();
    if (name.IsNull() ? n.IsNull() : !n.IsNull() && n.CompareCase(name) == 0) return &e;
  }
  return nullptr;
}

}  // namespace

KivoConfigurationElement::KivoConfigurationElement(const qvString& className, uint32_t nodeType)
    : qvObjWrap(new KivoConfigurationElementImpl(className, nodeType)) {}

// A null wrap passes; any other object must be a grammar element.
KivoConfigurationElement::KivoConfigurationElement(const qvObjWrap& w) : qvObjWrap(w) {
  if (!isNull() && !IsDerivedFrom(kKivoConfigElementType)) QvExThrow(16985);
}

// One schema serves each value element, core or registered. As a function static it is built once
// and keeps its address, so entries can hold a plain pointer to it.
const KivoNodeSchema& KivoConfigurationSchema::valueSchema() {
  static const KivoChildReln* const relns[] = {&Kivo::textNodePropConfiguration(), nullptr};
  static const KivoNodeSchema schema(elementAttributes(), relns);
  return schema;
}

// Registered keys share this schema, which lists no child relations: the grammar knows nothing of
// what they may hold.
const KivoNodeSchema& KivoConfigurationSchema::addedKeySchema() {
  static const KivoChildReln* const relns[] = {nullptr};
  static const KivoNodeSchema schema(elementAttributes(), relns);
  return schema;
}

// A "proto" node takes only the cfgDescTag attribute, and its children come from the grammar
// tables.
const KivoNodeSchema& KivoConfigurationSchema::getKivoProtoSchema() {
  static const qvString* const names[] = {&Kivo::cfgDescTag(), nullptr};
  static const KivoNodeSchema schema(names, kivocfg::protoChildren());
  return schema;
}

// The acquire load lets callers skip the mutex once setup is finished. Threads that arrive earlier
// queue on it, and the second test under the lock keeps them from filling the tables again. The
// object is never deleted, so references to it stay good until the program ends.
KivoConfigurationSchema& KivoConfigurationSchema::getConfigurationSchema() {
  static KivoConfigurationSchema* const singleton = new KivoConfigurationSchema();
  if (singleton->done_.load(std::memory_order_acquire)) return *singleton;
  Kivo::init();
  qvAcquireMutex hold(getKivoSchemaMutex());
  if (!singleton->done_.load(std::memory_order_relaxed)) {
    // The core entries come first because initSchema builds the class table from core_.
    singleton->initCoreSchema();
    singleton->initSchema();
    // The flag is set last, with release order, so a thread that reads 1 also sees the filled
    // tables.
    singleton->done_.store(1, std::memory_order_release);
  }
  return *singleton;
}

void KivoConfigurationSchema::initCoreSchema() {
  static const qvString* const rootAttributes[] = {nullptr};
  // The table ends at the entry whose name is null.
  for (const kivocfg::GrammarEntry* e = kivocfg::grammarEntries(); e->name; ++e) {
    KivoConfigurationElement entry(*e->name, e->nodeType);
    if (e->nodeType == kKivoConfigValue) {
      entry.setNodeSchema(&valueSchema());
    } else {
      const qvString* const* attributes = e->nodeType == kKivoConfigRoot ? rootAttributes : elementAttributes();
      // Each schema is held by its own unique_ptr, so the pointers given to the entries stay valid
      // when schemas_ grows.
      schemas_.push_back(std::make_unique<KivoNodeSchema>(attributes, e->children));
      entry.setNodeSchema(schemas_.back().get());
    }
    core_.push_back(entry);
    // The first entry of a name is the one found.
    coreBlocks_.emplace(entry.classNameText().HashCode(), entry.getNodeSchema());
  }
}

namespace {

// The sort order ignores case, so "Uri" and "uri" land next to each other, in the order they were
// put.
void putSorted(std::vector<std::pair<qvString, std::unique_ptr<KivoObject>>>& table, const qvString& name,
               std::unique_ptr<KivoObject> prototype) {
  // After every equal name: the first one put stays the one found.
  auto at = std::upper_bound(table.begin(), table.end(), name, [](const qvString& n, const auto& e) { return n < e.first; });
  table.emplace(at, name, std::move(prototype));
}

// The tables are sorted without regard to case, but element names are case-sensitive: of
// the names equal to `name` but for case, only the one spelt as `name` is it ("Uri" is no
// "uri" element).
KivoObject* lookUp(const std::vector<std::pair<qvString, std::unique_ptr<KivoObject>>>& table, const qvString& name) {
  // The binary search finds the first name equal but for case, and the loop walks the rest of that
  // run. With "Uri" and "uri" stored, looking up "uri" steps over "Uri"; looking up "URI" passes
  // both and gives null.
  auto it = std::lower_bound(table.begin(), table.end(), name, [](const auto& e, const qvString& n) { return e.first < n; });
  for (; it != table.end() && !(name < it->first); ++it)
    if (KivoSameName(it->first, name)) return it->second.get();
  return nullptr;
}

// Any type other than root or key gives a value prototype.
std::unique_ptr<KivoObject> newPrototype(const qvString& className, uint32_t nodeType) {
  if (nodeType == kKivoConfigRoot) return std::make_unique<KivoConfigurationModel>();
  if (nodeType == kKivoConfigKey) return std::make_unique<KivoConfigurationKey>(className);
  return std::make_unique<KivoConfigurationValue>(className);
}

}  // namespace

void KivoConfigurationSchema::initSchema() {
  for (const KivoConfigurationElement& e : core_) putSorted(classes_, e.getClassName(), newPrototype(e.getClassName(), e.getType()));
  putSorted(classes_, Kivo::textNodeTag(), std::make_unique<KivoTextNode>());
  putSorted(classes_, Kivo::protoTag(), std::make_unique<KivoProto>());
  // Attribute prototypes carry the default: "1" for cfgValidateTag, so validation is on unless a
  // document says otherwise, and the empty text for the others.
  const KivoString empty{qvString(u"")}, one{qvString(u"1")};
  attributes_ = {{Kivo::IDTag(), empty},
                 {Kivo::cfgDescTag(), empty},
                 {Kivo::cfgValidateTag(), one},
                 {Kivo::toTag(), empty},
                 {Kivo::textNodeTag(), empty}};
  // findAttribute searches by halves, so the list must be in the same order that its lower_bound
  // uses.
  std::stable_sort(attributes_.begin(), attributes_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  KivoSchema::initSchema();
}

// Unlike the class lookup, no exact spelling is asked for afterwards: a name that differs only in
// case finds the attribute. The pointer stays valid because attributes_ does not change after
// setup.
const KivoAttribute* KivoConfigurationSchema::findAttribute(const qvString& name) const {
  auto it = std::lower_bound(attributes_.begin(), attributes_.end(), name,
                             [](const auto& entry, const qvString& n) { return entry.first < n; });
  return it != attributes_.end() && !(name < it->first) ? &it->second : nullptr;
}

qvObjArrayList KivoConfigurationSchema::getConfigurationClassNames() {
  // The class table is fixed once setup is done, so it is read without the mutex. Names registered
  // at run time live in the other table and are not listed.
  const KivoConfigurationSchema& s = getConfigurationSchema();
  qvObjArrayList list(static_cast<uint32_t>(s.classes_.size()));
  for (const auto& entry : s.classes_) list.add(qvStr(entry.first));
  return list;
}

// The search goes from cheap to costly: the proto block, the core blocks, the core names by text,
// the registered names, then the base schema. Core entries come before registered ones, so
// registering a core name does not change the schema found for it.
const KivoNodeSchema& KivoConfigurationSchema::private_getNodeSchema(const qvString& className) const {
  // The vocabulary's own "proto" text only, known by its character block.
  const intptr_t block = className.HashCode();
  if (block == Kivo::protoTag().HashCode()) return getKivoProtoSchema();
  // Nodes carry their class's own name text, so its character block finds the entry at once;
  // an equal text of another block is looked for by its text.
  if (block) {
    auto it = coreBlocks_.find(block);
    if (it != coreBlocks_.end()) return *it->second;
  }
  if (const KivoConfigurationElement* e = findIn(core_, className)) return *e->getNodeSchema();
  // While nothing has been registered the count is 0 and the lookup ends without touching the
  // mutex.
  if (addedCount_.load(std::memory_order_acquire)) {
    qvAcquireMutex hold(getKivoSchemaMutex());
    // The reference outlives the lock because registered entries point at the two shared static
    // schemas, not at anything inside added_.
    if (const KivoConfigurationElement* e = findIn(added_, className)) return *e->getNodeSchema();
  }
  return KivoSchema::private_getNodeSchema(className);
}

// A known name makes its attribute from the stored prototype with the given text; an unknown one
// is left to the base schema.
KivoAttribute KivoConfigurationSchema::private_newAttribute(const qvString& name, const qvString& text) const {
  if (const KivoAttribute* prototype = findAttribute(name)) return prototype->newAttribute(text);
  return KivoSchema::private_newAttribute(name, text);
}

KivoAttribute KivoConfigurationSchema::private_defaultAttribute(const qvString& name) const {
  if (const KivoAttribute* prototype = findAttribute(name)) return *prototype;
  return KivoSchema::private_defaultAttribute(name);
}

const KivoNodeSchema& KivoConfigurationSchema::getNodeSchema(const qvString& className) {
  return getConfigurationSchema().private_getNodeSchema(className);
}

KivoAttribute KivoConfigurationSchema::newAttribute(const qvString& name, const qvString& text) {
  return getConfigurationSchema().private_newAttribute(name, text);
}

KivoAttribute KivoConfigurationSchema::defaultAttribute(const qvString& name) {
  return getConfigurationSchema().private_defaultAttribute(name);
}

void KivoConfigurationSchema::addNewNodeElement(const qvString& className, uint32_t nodeType) {
  KivoConfigurationSchema& s = getConfigurationSchema();
  // Only keys and values can be registered; a root or any other type is ignored without an error.
  if (nodeType != kKivoConfigKey && nodeType != kKivoConfigValue) return;
  qvAcquireMutex hold(getKivoSchemaMutex());
  // The search and the insertion happen under one lock, so two threads meeting the same unknown
  // element register it once. The first type wins: a name registered as a key stays a key when it
  // is later offered as a value. The match is by exact spelling, so "Foo" and "foo" are two
  // entries.
  if (findIn(s.added_, className)) return;
  // The stored name is copied into every node of the class, on any thread.
  const qvThreadSafeString stored(className);
  KivoConfigurationElement entry(stored, nodeType);
  entry.setNodeSchema(nodeType == kKivoConfigValue ? &valueSchema() : &addedKeySchema());
  s.added_.push_back(entry);
  putSorted(s.addedClasses_, stored, newPrototype(stored, nodeType));
  // The count is published after both tables are filled; its release pairs with the acquire load
  // in private_getNodeSchema.
  s.addedCount_.store(static_cast<uint32_t>(s.added_.size()), std::memory_order_release);
}

// The returned pointer is used after the lock is gone. That holds because entries are not removed
// and each prototype sits behind its own unique_ptr, so growth of the table moves the pointers but
// not the objects.
KivoObject* KivoConfigurationSchema::findPrototype(const qvString& className, int added) const {
  if (!added) return lookUp(classes_, className);
  qvAcquireMutex hold(getKivoSchemaMutex());
  return lookUp(addedClasses_, className);
}

KivoNode KivoConfigurationSchema::makeNode(KivoObject& prototype, const qvString& className, KivoConfigurationModel& model,
                                           int createDom) {
  // With a null model there is nothing to create a DOM node from, so the new node gets a null one
  // even when createDom is set.
  KivoModelImpl* impl = model.isNull() ? nullptr : model.configImpl();
  qvDomNode node;
  if (createDom && impl) {
    // The text class needs a DOM text node; any other class, "proto" included, gets an element
    // named after it.
    if (KivoSameName(className, Kivo::textNodeTag())) node = impl->newTextNode(qvString::EmptyString());
    else node = impl->newElement(className);
  }
  KivoObject made = newInstance(prototype, impl, node);
  return KivoNode(static_cast<const qvObjWrap&>(made));
}

KivoNode KivoConfigurationSchema::getInstance(const qvString& className, KivoConfigurationModel model, int createDom) {
  KivoConfigurationSchema& s = getConfigurationSchema();
  KivoObject* prototype = s.findPrototype(className, 0);
  // The core table is tried first, so a registered class cannot hide a core one. Registered
  // classes count only while the setting is exactly 1.
  if (!prototype && s.getResolveProtos() == 1) prototype = s.findPrototype(className, 1);
  if (!prototype) return KivoNode();
  return makeNode(*prototype, className, model, createDom);
}

KivoNode KivoConfigurationSchema::getElemInstance(const qvString& className, uint32_t nodeType, KivoConfigurationModel model,
                                                  int createDom) {
  // Registering does nothing when the name is already there, so the node made below has the type
  // registered first, which may differ from nodeType.
  addNewNodeElement(className, nodeType);
  KivoConfigurationSchema& s = getConfigurationSchema();
  // Only the added table is searched, whatever the resolve setting says. The null node comes back
  // when the type was refused and the name was not registered before.
  KivoObject* prototype = s.findPrototype(className, 1);
  if (!prototype) return KivoNode();
  return makeNode(*prototype, className, model, createDom);
}

// The list is copied under the lock, so the caller can walk it while other threads register more
// elements.
std::vector<KivoConfigurationElement> KivoConfigurationSchema::addedGrammar() const {
  qvAcquireMutex hold(getKivoSchemaMutex());
  return added_;
}

int KivoConfigurationSchema::isValidAttr(const qvString& name) {
  // The names are those elements may carry, compared with case; the root's empty attribute list is
  // not considered.
  for (const qvString* const* n = elementAttributes(); *n; ++n)
    if ((*n)->CompareCase(name) == 0) return 1;
  return 0;
}

int KivoConfigurationSchema::hasDefaultValue(const qvString& name) {
  // Called only for its effect: the first call runs Kivo::init and the setup before the table's
  // names are read.
  getConfigurationSchema();
  for (const kivocfg::DefaultText* d = kivocfg::defaultTexts(); d->name; ++d)
    if (d->name->CompareCase(name) == 0) return 1;
  return 0;
}

qvString KivoConfigurationSchema::getDefaultValue(const qvString& name) {
  getConfigurationSchema();
  for (const kivocfg::DefaultText* d = kivocfg::defaultTexts(); d->name; ++d)
    if (d->name->CompareNoCase(name) == 0) return qvString(d->text);
  // A null text, not an empty one, reports a missing default, so the caller can tell it from a
  // default that is itself empty.
  qvString none;
  none.SetNull(1);
  return none;
}

void KivoConfigurationSchema::setResolveProtos(int on) {
  qvAcquireMutex hold(getKivoSchemaMutex());
  getConfigurationSchema().resolveProtos_.store(on, std::memory_order_release);
}

// The setting starts at 0, so until it is set to 1 getInstance does not find registered classes.
int KivoConfigurationSchema::getResolveProtos() {
  return getConfigurationSchema().resolveProtos_.load(std::memory_order_acquire);
}
