// The grammar singleton: filled once under the forms schema mutex; run-time registration
// takes the same mutex, since configuration models may load on several threads.
#include "lib/formsvc/configuration/config_schema.h"

#include <algorithm>

#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoenum.h"
#include "lib/formsvc/configuration/config_grammar.h"
#include "lib/platform/mutex.h"

namespace {

const qvString* const* elementAttributes() {
  static const qvString* const names[] = {&Kivo::IDTag(), &Kivo::useTag(), &Kivo::useTypeTag(), &Kivo::cfgValidateTag(),
                                          &Kivo::cfgDescTag(), nullptr};
  return names;
}

const KivoConfigurationElement* findIn(const std::vector<KivoConfigurationElement>& list, const qvString& name) {
  for (const KivoConfigurationElement& e : list) {
    const qvString n = e.getClassName();
    if (name.IsNull() ? n.IsNull() : !n.IsNull() && n.CompareCase(name) == 0) return &e;
  }
  return nullptr;
}

}  // namespace

KivoConfigurationElement::KivoConfigurationElement(const qvString& className, uint32_t nodeType)
    : qvObjWrap(new KivoConfigurationElementImpl(className, nodeType)) {}

KivoConfigurationElement::KivoConfigurationElement(const qvObjWrap& w) : qvObjWrap(w) {
  if (!isNull() && !IsDerivedFrom(kKivoConfigElementType)) QvExThrow(16985);
}

const KivoNodeSchema& KivoConfigurationSchema::valueSchema() {
  static const KivoChildReln* const relns[] = {&Kivo::textNodePropConfiguration(), nullptr};
  static const KivoNodeSchema schema(elementAttributes(), relns);
  return schema;
}

const KivoNodeSchema& KivoConfigurationSchema::addedKeySchema() {
  static const KivoChildReln* const relns[] = {nullptr};
  static const KivoNodeSchema schema(elementAttributes(), relns);
  return schema;
}

const KivoNodeSchema& KivoConfigurationSchema::getKivoProtoSchema() {
  static const qvString* const names[] = {&Kivo::cfgDescTag(), nullptr};
  static const KivoNodeSchema schema(names, kivocfg::protoChildren());
  return schema;
}

KivoConfigurationSchema& KivoConfigurationSchema::getConfigurationSchema() {
  static KivoConfigurationSchema* const singleton = new KivoConfigurationSchema();
  if (singleton->done_.load(std::memory_order_acquire)) return *singleton;
  Kivo::init();
  qvAcquireMutex hold(getKivoSchemaMutex());
  if (!singleton->done_.load(std::memory_order_relaxed)) {
    singleton->initCoreSchema();
    singleton->initSchema();
    singleton->done_.store(1, std::memory_order_release);
  }
  return *singleton;
}

void KivoConfigurationSchema::initCoreSchema() {
  static const qvString* const rootAttributes[] = {nullptr};
  for (const kivocfg::GrammarEntry* e = kivocfg::grammarEntries(); e->name; ++e) {
    KivoConfigurationElement entry(*e->name, e->nodeType);
    if (e->nodeType == kKivoConfigValue) {
      entry.setNodeSchema(&valueSchema());
    } else {
      const qvString* const* attributes = e->nodeType == kKivoConfigRoot ? rootAttributes : elementAttributes();
      schemas_.push_back(std::make_unique<KivoNodeSchema>(attributes, e->children));
      entry.setNodeSchema(schemas_.back().get());
    }
    core_.push_back(entry);
  }
}

void KivoConfigurationSchema::initSchema() {
  const KivoString empty{qvString(u"")}, one{qvString(u"1")};
  attributes_ = {{Kivo::IDTag(), empty},
                 {Kivo::cfgDescTag(), empty},
                 {Kivo::cfgValidateTag(), one},
                 {Kivo::toTag(), empty},
                 {Kivo::textNodeTag(), empty}};
  std::stable_sort(attributes_.begin(), attributes_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  KivoSchema::initSchema();
}

const KivoAttribute* KivoConfigurationSchema::findAttribute(const qvString& name) const {
  auto it = std::lower_bound(attributes_.begin(), attributes_.end(), name,
                             [](const auto& entry, const qvString& n) { return entry.first < n; });
  return it != attributes_.end() && !(name < it->first) ? &it->second : nullptr;
}

qvObjArrayList KivoConfigurationSchema::getConfigurationClassNames() {
  const KivoConfigurationSchema& s = getConfigurationSchema();
  std::vector<qvString> names;
  for (const KivoConfigurationElement& e : s.core_) names.push_back(e.getClassName());
  names.push_back(Kivo::textNodeTag());
  names.push_back(Kivo::protoTag());
  std::stable_sort(names.begin(), names.end(), [](const qvString& a, const qvString& b) { return a < b; });
  qvObjArrayList list(static_cast<uint32_t>(names.size()));
  for (const qvString& n : names) list.add(qvStr(n));
  return list;
}

const KivoNodeSchema& KivoConfigurationSchema::private_getNodeSchema(const qvString& className) const {
  // The vocabulary's own "proto" text only, known by its character block.
  if (className.HashCode() == Kivo::protoTag().HashCode()) return getKivoProtoSchema();
  if (const KivoConfigurationElement* e = findIn(core_, className)) return *e->getNodeSchema();
  {
    qvAcquireMutex hold(getKivoSchemaMutex());
    if (const KivoConfigurationElement* e = findIn(added_, className)) return *e->getNodeSchema();
  }
  return KivoSchema::private_getNodeSchema(className);
}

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
  if (nodeType != kKivoConfigKey && nodeType != kKivoConfigValue) return;
  qvAcquireMutex hold(getKivoSchemaMutex());
  if (findIn(s.added_, className)) return;
  KivoConfigurationElement entry(className, nodeType);
  entry.setNodeSchema(nodeType == kKivoConfigValue ? &valueSchema() : &addedKeySchema());
  s.added_.push_back(entry);
}

std::vector<KivoConfigurationElement> KivoConfigurationSchema::addedGrammar() const {
  qvAcquireMutex hold(getKivoSchemaMutex());
  return added_;
}

int KivoConfigurationSchema::isValidAttr(const qvString& name) {
  for (const qvString* const* n = elementAttributes(); *n; ++n)
    if ((*n)->CompareCase(name) == 0) return 1;
  return 0;
}

int KivoConfigurationSchema::hasDefaultValue(const qvString& name) {
  getConfigurationSchema();
  for (const kivocfg::DefaultText* d = kivocfg::defaultTexts(); d->name; ++d)
    if (d->name->CompareCase(name) == 0) return 1;
  return 0;
}

qvString KivoConfigurationSchema::getDefaultValue(const qvString& name) {
  getConfigurationSchema();
  for (const kivocfg::DefaultText* d = kivocfg::defaultTexts(); d->name; ++d)
    if (d->name->CompareNoCase(name) == 0) return qvString(d->text);
  qvString none;
  none.SetNull(1);
  return none;
}

void KivoConfigurationSchema::setResolveProtos(int on) {
  qvAcquireMutex hold(getKivoSchemaMutex());
  getConfigurationSchema().resolveProtos_.store(on, std::memory_order_release);
}

int KivoConfigurationSchema::getResolveProtos() {
  return getConfigurationSchema().resolveProtos_.load(std::memory_order_acquire);
}
