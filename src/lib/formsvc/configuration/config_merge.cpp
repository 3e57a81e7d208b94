// Merging one configuration model over another, as configuration files and settings are
// laid over the built-in defaults. The other model's tree is walked from its root:
//
//   a value with text       repeatable in its parent: added as a new occurrence at its path;
//                           single: the value at its path (made when missing) takes the text
//   a value without text    changes nothing
//   a repeatable key        a deep copy is appended under the node at its parent's path
//                           (made when missing); its children are not walked
//   a key or value loaded   when this model has nothing at its path: a deep copy is
//   unchecked (validate="0") appended as a repeatable key's is (the grammar, which does
//                           not know it, cannot make it at its path); else as any other
//   anything else           its children are walked
//
// Then the other model's errors are appended to this model's.
#include <vector>

#include "lib/forms/kivo.h"
#include "lib/forms/kivoschema.h"
#include "lib/formsvc/configuration/config_model.h"

namespace {

int isRepeatable(KivoNodeImpl* node) {
  KivoNodeImpl* parent = node->getParentImpl();
  if (!parent) return 0;
  const KivoChildReln* relation = parent->getChildReln(node->getClassName());
  return relation && relation->getOccurrence() == Kivo::zeroOrMore;
}

}  // namespace

void KivoConfigurationModelImpl::mergeValue(KivoConfigurationValueImpl* value) {
  const qvString text = value->getValue();
  if (text.IsEmpty()) return;
  const qvString path = value->getSOMExpression();
  assignNode(path, text, isRepeatable(value) ? KivoNode::kCreateNew : KivoNode::kSet);
}

void KivoConfigurationModelImpl::mergeCopy(KivoConfigurationNodeImpl* node) {
  const qvString path = node->getParentImpl()->getSOMExpression();
  KivoNode target = resolve(path);
  if (target.isNull()) target = resolve(path, kCreateLast);
  if (target.isNull()) return;
  KivoModelImpl* from = node->getModelImpl();
  KivoNode copy = node->clone(1);
  target.appendNode(copy, 1);
  copy.nodeImpl()->moveToModel(from, this);
}

void KivoConfigurationModelImpl::mergeModel(KivoConfigurationModelImpl* other) {
  if (!other) return;
  KivoNode holdOther(other);
  KivoNode self(this);
  // Each node's children are taken before any of them is merged: what the merge adds to this
  // model (the other one itself included) is never walked.
  std::vector<KivoNode> work{KivoNode(other)};
  while (!work.empty()) {
    KivoNode at = work.back();
    work.pop_back();
    KivoNodeImpl* n = at.nodeImpl();
    if ((n->IsDerivedFrom(kKivoConfigValue) || n->IsDerivedFrom(kKivoConfigKey)) &&
        static_cast<KivoConfigurationNodeImpl*>(n)->getValidate() == 0 && resolve(n->getSOMExpression()).isNull()) {
      mergeCopy(static_cast<KivoConfigurationNodeImpl*>(n));
      continue;
    }
    if (n->IsDerivedFrom(kKivoConfigValue)) {
      mergeValue(static_cast<KivoConfigurationValueImpl*>(n));
      continue;
    }
    if (n->IsDerivedFrom(kKivoConfigKey) && isRepeatable(n)) {
      mergeCopy(static_cast<KivoConfigurationKeyImpl*>(n));
      continue;
    }
    const qvObjArrayList& kids = n->childNodes();
    for (uint32_t i = kids.isNull() ? 0 : kids.size(); i-- > 0;) work.emplace_back(kids.get(i));
  }
  const qvStorage<qvExFull>& errors = other->getErrorList();
  const uint32_t count = errors.Count();
  for (uint32_t i = 0; i < count; ++i) addErrorList(errors[i]);
}
