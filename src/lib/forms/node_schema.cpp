// The schema questions a node answers: its node schema, valid attributes and child
// relations, and whether a child of a class may be added now. The plain class "node" has
// no schema: every attribute name is valid and no child relation exists.
#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivonode.h"
#include "lib/forms/kivoschema.h"
#include "lib/forms/node_message_ids.h"
#include "lib/forms/node_names.h"

namespace {

// Vocabulary names share their block; anything else is compared by text.
int schemaNameIs(const qvString& entry, const qvString& name) { return entry.SharesImpl(name) || KivoSameName(entry, name); }

}  // namespace

int KivoNodeImpl::isPlainNode() const { return getClassName().SharesImpl(Kivo::nodeTag()); }

const KivoNodeSchema& KivoNodeImpl::getNodeSchema() const {
  KivoModelImpl* model = getModelImpl();
  if (!model) QvExThrow(KivoMsg::kNotFound);
  return model->getSchema().private_getNodeSchema(getClassName());
}

int KivoNodeImpl::isValidAttr(const qvString& name) const {
  if (isPlainNode()) return 1;
  const qvString* const* names = getNodeSchema().getValidAttributes();
  for (; names && *names; ++names)
    if (schemaNameIs(**names, name)) return 1;
  return 0;
}

const KivoChildReln* KivoNodeImpl::getChildReln(const qvString& name) const {
  if (isPlainNode()) return nullptr;
  const KivoChildReln* const* r = getNodeSchema().getValidChildren();
  for (; r && *r; ++r)
    if (schemaNameIs((*r)->getName(), name)) return *r;
  return nullptr;
}

int KivoNodeImpl::getValidOccurrence(const qvString& name) const {
  const KivoChildReln* r = getChildReln(name);
  return r ? r->getOccurrence() : 0;
}

int KivoNodeImpl::isValidElement(const qvString& name) {
  if (isPlainNode() || isSameClass(Kivo::kivoTag())) return 0;
  return getChildReln(name) != nullptr;
}

int KivoNodeImpl::isValidChild(const qvString& name) {
  if (isPlainNode()) return 0;
  const KivoChildReln* r = getChildReln(name);
  if (!r) return 0;
  if (r->getOccurrence() == Kivo::zeroOrOne) return getChildByType(name).isNull();
  if (r->getOccurrence() == Kivo::oneOfChoice) {
    const qvObjArrayList& kids = children_;
    for (uint32_t i = 0, n = kids.isNull() ? 0 : kids.size(); i < n; ++i) {
      auto* c = static_cast<KivoNodeImpl*>(kids.get(i).getObjPtr());
      if (getValidOccurrence(c->getClassName()) == Kivo::oneOfChoice) return 0;
    }
  }
  return 1;
}

int KivoNodeImpl::isValidChild(const KivoNode& node) { return isValidChild(node.getClassName()); }
