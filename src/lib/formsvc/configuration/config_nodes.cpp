// Configuration keys and values: appending under a key, copies that keep the validate flag,
// the value's text and its "value" script property, and the handles.
#include "lib/formsvc/configuration/config_nodes.h"

#include <vector>

#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/node_names.h"
#include "lib/forms/text_node.h"
#include "lib/formsvc/configuration/config_ids.h"

namespace {

// Both tests count: the type id makes it a text node, and the class name must be the text tag as
// well. A null handle is turned away first, so the later calls have a node to ask.
int isTextNode(const KivoNode& node) {
  return !node.isNull() && node.IsDerivedFrom(KivoTextNodeImpl::kTypeId) &&
         KivoSameName(node.getClassName(), Kivo::textNodeTag());
}

int isValueName(const qvString& name) { return KivoSameName(name, Kivo::valueTag()); }

// Copies made one node at a time leave text nodes without their text: the two trees are
// walked in step and each copied text node takes its original's text.
void copyTexts(KivoNodeImpl* from, KivoNodeImpl* into) {
  // An explicit work list takes the place of recursion, so the depth of the tree costs no call
  // stack.
  std::vector<std::pair<KivoNodeImpl*, KivoNodeImpl*>> work{{from, into}};
  while (!work.empty()) {
    // The pair is copied out before pop_back destroys the list's own entry.
    auto [a, b] = work.back();
    work.pop_back();
    const KivoNode original(a), copy(b);
    if (isTextNode(original) && isTextNode(copy)) {
      const qvDomNode& peer = b->getDomPeer();
      const qvDomNode& source = a->getDomPeer();
      // Text is written only where both sides have a DOM text node and the copy's is still empty,
      // so a text that the base clone did carry over is left alone.
      if (!peer.isNull() && !source.isNull() && peer.getNodeType() == qvDomNode::TEXT_NODE &&
          source.getNodeType() == qvDomNode::TEXT_NODE && peer.getNodeValue().IsEmpty())
        qvDomNode(peer).setNodeValue(source.getNodeValue());
      continue;
    }
    qvObjArrayList& ak = a->childNodes();
    qvObjArrayList& bk = b->childNodes();
    // Children are paired by position up to the shorter list: with 3 originals and 2 copies, pairs
    // 0 and 1 are walked and the third original is skipped. A null list on either side counts as
    // no children.
    const uint32_t n = ak.isNull() || bk.isNull() ? 0 : (ak.size() < bk.size() ? ak.size() : bk.size());
    for (uint32_t i = 0; i < n; ++i)
      work.emplace_back(static_cast<KivoNodeImpl*>(ak.get(i).getObjPtr()), static_cast<KivoNodeImpl*>(bk.get(i).getObjPtr()));
  }
}

}  // namespace

KivoNode KivoConfigurationNodeImpl::clone(int deep) {
  KivoNode copy = KivoProtoableNodeImpl::clone(deep);
  // The cast below holds only for keys and values, so a null copy or a node of another type is
  // returned as the base class made it.
  if (copy.isNull() || (!copy.IsDerivedFrom(kKivoConfigKey) && !copy.IsDerivedFrom(kKivoConfigValue))) return copy;
  // A new node starts with the flag at 1, so without this line the copy of a validate="0" node
  // would be checked by the grammar when appended.
  static_cast<KivoConfigurationNodeImpl*>(copy.nodeImpl())->setValidate(validate_);
  if (deep) copyTexts(this, copy.nodeImpl());
  return copy;
}

// The caller's validate argument is ignored. A null node, or one that is neither key nor value (a
// text node, for instance), is dropped without an error, so a caller cannot tell from the call
// that nothing was added.
void KivoConfigurationKeyImpl::appendNode(KivoNode& node, int) {
  if (node.isNull()) return;
  if (!node.IsDerivedFrom(kKivoConfigKey) && !node.IsDerivedFrom(kKivoConfigValue)) return;
  auto* child = static_cast<KivoConfigurationNodeImpl*>(node.nodeImpl());
  KivoProtoableNodeImpl::appendNode(node, child->getValidate());
}

// Only the last child is looked at. A text followed by an element therefore reads as empty, while
// an element followed by a text reads as that text.
qvString KivoConfigurationValueImpl::getValue() {
  const qvObjArrayList& kids = childNodes();
  if (kids.isNull() || kids.size() == 0) return qvString::EmptyString();
  const KivoNode last(kids.get(kids.size() - 1));
  if (!isTextNode(last)) return qvString::EmptyString();
  return KivoTextNode(static_cast<const qvObjWrap&>(last)).getValue();
}

void KivoConfigurationValueImpl::setValue(const qvString& text) {
  const qvObjArrayList& kids = childNodes();
  const uint32_t n = kids.isNull() ? 0 : kids.size();
  // A single child is reused, so the existing text node stays in the tree and only its text
  // changes.
  if (n == 1) {
    KivoTextNode(kids.get(0)).setValue(text);
    return;
  }
  if (n != 0) return;
  // Making a text child needs the model that creates nodes; a value without one raises an error
  // here, though replacing the text of an existing child does not need it.
  KivoModelImpl* model = getModelImpl();
  if (!model) QvExThrow(KivoConfigMsg::kNullHandle);
  KivoNode made = model->createNode(Kivo::textNodeTag(), qvString::EmptyString());
  if (made.isNull()) return;
  // The text is set before the node is appended, so the child already holds its text when it joins
  // the tree.
  KivoTextNode(static_cast<const qvObjWrap&>(made)).setValue(text);
  KivoNode self(this);
  appendNode(made, 1);
}

KivoArg KivoConfigurationValueImpl::getScriptProperty(const qvString& name) {
  if (!isValueName(name)) return KivoProtoableNodeImpl::getScriptProperty(name);
  KivoArg result;
  result.setString(getValue());
  return result;
}

// Three cases are told apart by name: the value tag sets the text, any other non-empty name goes
// to the base class, and the empty name means assignment to the node itself, handled below.
void KivoConfigurationValueImpl::setScriptProperty(const qvString& name, const KivoArg& value) {
  if (isValueName(name)) {
    setValue(value.getString());
    return;
  }
  if (!name.IsEmpty()) {
    KivoProtoableNodeImpl::setScriptProperty(name, value);
    return;
  }
  // Plain data assigned to the node acts like writing its "value" property; only an object goes on
  // to replace the node.
  if (value.getArgType() != KivoArg::kObject) {
    setValue(value.getString());
    return;
  }
  // Put the object's node where this value stands.
  KivoNode replacement(static_cast<const qvObjWrap&>(value.getObject()));
  KivoNodeImpl* parent = getParentImpl();
  // Without a parent there is no place to put the replacement, so the call leaves everything as it
  // was.
  if (replacement.isNull() || !parent) return;
  KivoNode self(this);
  // This value marks the position for the insertion, so it must still be a child of the parent
  // here and is removed only afterwards.
  parent->insertNode(replacement, self);
  remove();
}

// The type is checked once, on wrapping, because keyImpl casts without a check of its own.
KivoConfigurationKey::KivoConfigurationKey(const qvObjWrap& object) : KivoProtoableNode(object) {
  if (!isNull() && !IsDerivedFrom(KivoConfigurationKeyImpl::kTypeId)) QvExThrow(KivoConfigMsg::kWrongObjectKind);
}

KivoConfigurationKey::KivoConfigurationKey(KivoConfigurationKeyImpl* impl)
    : KivoProtoableNode(impl), className_(impl ? impl->getClassName() : qvString()) {}

// The class comes from this handle's className_ and not from `node`, so it works for a null DOM
// node too, as when makeNode is asked for no DOM.
KivoObject KivoConfigurationKey::getInstance(KivoModelImpl* model, qvDomNode& node) {
  return KivoConfigurationKey(new KivoConfigurationKeyImpl(nullptr, node, model, className_));
}

// As for keys, this check is what the unchecked cast in valueImpl relies on.
KivoConfigurationValue::KivoConfigurationValue(const qvObjWrap& object) : KivoProtoableNode(object) {
  if (!isNull() && !IsDerivedFrom(KivoConfigurationValueImpl::kTypeId)) QvExThrow(KivoConfigMsg::kWrongObjectKind);
}

KivoConfigurationValue::KivoConfigurationValue(KivoConfigurationValueImpl* impl)
    : KivoProtoableNode(impl), className_(impl ? impl->getClassName() : qvString()) {}

KivoObject KivoConfigurationValue::getInstance(KivoModelImpl* model, qvDomNode& node) {
  return KivoConfigurationValue(new KivoConfigurationValueImpl(nullptr, node, model, className_));
}
