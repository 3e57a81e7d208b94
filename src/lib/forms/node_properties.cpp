// Properties of a node: attributes of its DOM element and child elements of a class, read
// with schema defaults and made-up default elements, written with the schema's checks; the
// one-of child, the node's name and id, the report of a bad attribute, and the text form of
// attributes.
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivonode.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/kivoschema.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/node_arrays.h"
#include "lib/forms/node_message_ids.h"
#include "lib/forms/node_names.h"

namespace {

// Attributes count as text here because, like text and CDATA, they have no attributes or local
// element name for getName to read.
int isTextLike(const qvDomNode& n) {
  const auto t = n.getNodeType();
  return t == qvDomNode::TEXT_NODE || t == qvDomNode::CDATA_SECTION_NODE || t == qvDomNode::ATTRIBUTE_NODE;
}

// A null child list counts as empty, so the loops over children_ need no null check of their own.
uint32_t countOf(const qvObjArrayList& kids) { return kids.isNull() ? 0 : kids.size(); }

}  // namespace

qvObjArrayList KivoNodeImpl::getProtos() { return qvObjArrayList(4); }

// A non-empty name attribute wins, and as it is read through getProperty a schema default counts
// too. Failing that, a plain node answers with its element's local name: a plain <total/> without
// a name attribute is called "total". The rest get an empty string, not a null one, which matters
// because KivoSameName keeps the two apart.
qvString KivoNodeImpl::getName() {
  if (!peer_.isNull() && !isTextLike(peer_) && isValidAttr(Kivo::nameTag())) {
    qvString text = static_cast<qvString>(getProperty(Kivo::nameTag(), 1).toString());
    if (!text.IsEmpty()) return text;
  }
  if (isPlainNode() && !peer_.isNull() && !isTextLike(peer_)) return peer_.getLocalName();
  return qvString::EmptyString();
}

void KivoNodeImpl::setName(const qvString& name) { setProperty(KivoProperty(KivoString(name)), Kivo::nameTag()); }

qvString KivoNodeImpl::getID() { return getProperty(Kivo::IDTag(), 1).toString(); }

// Works once per node: setProperty throws kIdSetOnce when the element already carries an id, even
// if the new text is the same.
void KivoNodeImpl::setID(const qvString& id) { setProperty(KivoProperty(KivoString(id)), Kivo::IDTag()); }

// The index is one-based and counts only among children of the class; for an attribute it is
// ignored. A default element made by getProperty takes up a position but is not specified: with
// one loaded child and one made-up child, index 1 gives 1, index 2 gives 0 and index 3 gives 0.
int KivoNodeImpl::isPropertySpecified(const qvString& name, int, unsigned index) {
  if (isValidAttr(name)) return !getAttributeNode(name).isNull();
  if (index == 0) QvExThrow(KivoMsg::kIndexOutOfRange);
  unsigned seen = 0;
  for (uint32_t i = 0, n = countOf(children_); i < n; ++i) {
    auto* c = static_cast<KivoNodeImpl*>(children_.get(i).getObjPtr());
    if (!KivoSameName(c->getClassName(), name)) continue;
    if (++seen == index) return !c->isDefaultProperty();
  }
  return 0;
}

// A name that is no child relation is read as an attribute, so on a plain node every name is. For
// a child class the call may change the node: if the wanted child is missing, a default one is
// made and kept in children_.
KivoProperty KivoNodeImpl::getProperty(const qvString& name, unsigned index) {
  if (!isValidElement(name)) {
    qvDomAttr attr = getAttributeNode(name);
    if (!attr.isNull()) {
      const qvString value = attr.getValue();
      // An attribute that is present but empty reads as the schema default, although
      // isPropertySpecified still reports it as specified.
      if (!value.IsEmpty()) return KivoProperty(newAttribute(name, value));
    }
    return KivoProperty(defaultAttribute(name));
  }
  const KivoChildReln* r = getChildReln(name);
  // The relation cannot be null here, since isValidElement has just found it by the same lookup.
  if (index == 0 || static_cast<uint32_t>(r->getMax()) < index) QvExThrow(KivoMsg::kIndexOutOfRange);
  if (r->getOccurrence() == Kivo::oneOfChoice) throw qvExFull(qvFormatPos(KivoMsg::kOneOfThroughGet, name));
  unsigned seen = 0;
  for (uint32_t i = 0, n = countOf(children_); i < n; ++i) {
    KivoNode c(children_.get(i));
    if (KivoSameName(c.getClassName(), name) && ++seen == index) return KivoProperty(c);
  }
  KivoNode made = defaultElement(name, index);
  // The flag makes isPropertySpecified answer 0 for this child until setProperty clears it. The
  // parent link and the list entry are set directly, without appendNode, and peer_ is not touched
  // here.
  made.nodeImpl()->isDefaultProperty(1);
  made.nodeImpl()->parent_ = this;
  KivoAddGrowing(children_, made);
  return KivoProperty(made);
}

// An empty class name stands for the text node class where the schema allows such a child. The
// index plays no part in what is made.
KivoNode KivoNodeImpl::defaultElement(const qvString& className, unsigned) {
  KivoModelImpl* model = getModelImpl();
  if (!model) QvExThrow(KivoMsg::kNullHandle);
  if (className.IsEmpty() && isValidElement(Kivo::textNodeTag())) return model->createNode(Kivo::textNodeTag(), qvString::EmptyString());
  return model->createNode(className, qvString::EmptyString());
}

// A null property removes, a node is placed by its own class, and anything else is written as
// attribute text under the name. The id test comes first, so an id once set can be neither changed
// nor removed this way.
void KivoNodeImpl::setProperty(const KivoProperty& property, const qvString& name) {
  if (KivoSameName(name, Kivo::IDTag()) && isPropertySpecified(Kivo::IDTag(), 1, 1))
    throw qvExFull(qvFormatPos(KivoMsg::kIdSetOnce, name));
  if (property.isNull()) {
    if (name.IsNull() || !isPropertySpecified(name, 0, 1)) return;
    // isPropertySpecified has already shown that a first child exists, so getProperty finds it and
    // does not make up a default just to remove it.
    if (isValidAttr(name)) removeAttribute(name);
    else removeChild(KivoNode(getProperty(name, 1)));
    return;
  }
  if (property.isElement()) {
    KivoNode node(property);
    const qvString& cls = node.getClassName();
    const KivoChildReln* r = isPlainNode() ? nullptr : getChildReln(cls);
    if (isValidChild(node) && r && r->getOccurrence() == Kivo::oneOfChoice)
      throw qvExFull(qvFormatPos(KivoMsg::kOneOfThroughSet, cls));
    // isValidElement is 0 for a plain node, so setting an element on one ends here.
    if (!isValidElement(cls)) throw qvExFull(qvFormatPos(KivoMsg::kAppendNotValid, getClassName()) << cls);
    // A zero-or-one relation holds one child: the new node takes the place of the old.
    if (r && r->getOccurrence() == Kivo::zeroOrOne) {
      // The old child must go before the append, because isValidChild answers 0 for a zero-or-one
      // class while a child of it is present. Setting the same node again leaves it in place.
      KivoNode old = getChildByType(cls);
      if (!old.isNull() && old != node) old.nodeImpl()->remove();
    }
    appendNode(node, 1);
    // A node that began as a made-up default counts as specified once it has been set explicitly.
    node.nodeImpl()->isDefaultProperty(0);
    return;
  }
  if (!isValidAttr(name)) throw qvExFull(qvFormatPos(KivoMsg::kNoSuchProperty, getClassName()) << name);
  updateAttribute(qvDomAttr(), name, property.toString());
}

qvDomAttr KivoNodeImpl::getAttributeNode(const qvString& name) const {
  if (peer_.isNull() || peer_.getNodeType() != qvDomNode::ELEMENT_NODE) return qvDomAttr();
  return qvDomElement(peer_).getAttributeNodeNS(qvString(), name);
}

// With a null attr the attribute is looked up by name and created if needed; otherwise the given
// one is updated. Equal text is not written again. Null and empty differ: on a missing attribute a
// null value does nothing and returns a null attribute, while an empty one creates it.
qvDomAttr KivoNodeImpl::updateAttribute(qvDomAttr attr, const qvString& name, const qvString& value) {
  if (attr.isNull()) {
    qvDomAttr have = getAttributeNode(name);
    if (have.isNull() && value.IsNull()) return qvDomAttr();
    if (!have.isNull() && KivoSameName(have.getValue(), value)) return have;
    qvDomElement(peer_).setAttributeNS(qvString(), name, value);
    return getAttributeNode(name);
  }
  const qvString old = attr.getValue();
  if (old.IsNull() && value.IsNull()) return qvDomAttr();
  if (!KivoSameName(old, value)) attr.setValue(value);
  return attr;
}

void KivoNodeImpl::removeAttribute(const qvString& name) {
  if (peer_.isNull() || peer_.getNodeType() != qvDomNode::ELEMENT_NODE) return;
  qvDomNamedNodeMap attrs = peer_.getAttributes();
  // The DOM raises a not-found error when a missing item is removed, hence the lookup first.
  if (!attrs.getNamedItemNS(qvString(), name).isNull()) attrs.removeNamedItemNS(qvString(), name);
}

KivoNode KivoNodeImpl::getOneOfChild() {
  if (isPlainNode()) return KivoNode();
  for (uint32_t i = 0, n = countOf(children_); i < n; ++i) {
    KivoNode c(children_.get(i));
    if (getValidOccurrence(c.getClassName()) == Kivo::oneOfChoice) return c;
  }
  return KivoNode();
}

// The present one-of child is removed before the new one is appended, since isValidChild refuses a
// second. The loop must stop after the removal, because n was counted while the old child was
// still listed.
KivoNode KivoNodeImpl::setOneOfChild(const KivoNode& node) {
  KivoNodeList list = getNodes();
  if (!isPlainNode()) {
    for (uint32_t i = 0, n = countOf(children_); i < n; ++i) {
      KivoNode c(children_.get(i));
      if (getValidOccurrence(c.getClassName()) == Kivo::oneOfChoice) {
        list.remove(c);
        break;
      }
    }
  }
  list.append(node);
  return node;
}

// A plain node has no schema to give the attribute a type, so its value stays a plain string.
KivoAttribute KivoNodeImpl::newAttribute(const qvString& name, const qvString& value) {
  if (isPlainNode()) return KivoString(value);
  KivoModelImpl* model = getModelImpl();
  if (!model) QvExThrow(KivoMsg::kNotFound);
  return model->getSchema().private_newAttribute(name, value);
}

KivoAttribute KivoNodeImpl::defaultAttribute(const qvString& name) {
  if (isPlainNode()) return KivoString(qvString::EmptyString());
  KivoModelImpl* model = getModelImpl();
  if (!model) QvExThrow(KivoMsg::kNotFound);
  return model->getSchema().private_defaultAttribute(name);
}

// Adds the error to the model's list instead of throwing; without a model nothing is recorded. The
// const_cast is needed because getName is not const: reading a name goes through getProperty.
void KivoNodeImpl::foundBadAttribute(const qvString& name, const qvString& value) const {
  KivoModelImpl* model = getModelImpl();
  if (!model) return;
  try {
    auto* self = const_cast<KivoNodeImpl*>(this);
    qvFormatPos text(KivoMsg::kBadAttribute, value);
    text << name << getClassName() << self->getName();
    model->addErrorList(qvExFull(text, 0));
  } catch (const qvExFull&) {
    // Reporting a bad attribute never interrupts the caller, even when the node's name
    // cannot be read.
    model->addErrorList(qvExFull(qvFormatPos(KivoMsg::kBadAttribute, value) << name << getClassName() << qvString()));
  }
}

void KivoNodeImpl::writeAttribute(qvString& out, const qvString& name, const qvString& value) {
  out += qvString(u" ");
  out += name;
  out += qvString(u"=\"");
  out += value;
  out += u'"';
}

// Writes the specified attributes in the order of the schema's null-terminated table and leaves
// defaults out. A plain node has no such table and writes nothing.
void KivoNodeImpl::writeAttributes(qvString& out) {
  if (isPlainNode()) return;
  for (const qvString* const* names = getNodeSchema().getValidAttributes(); names && *names; ++names)
    if (isPropertySpecified(**names, 0, 1)) writeAttribute(out, **names, getProperty(**names, 1).toString());
}

void KivoNodeImpl::writeIndent(long count, qvString& out) {
  for (long i = 0; i < count; ++i) out += qvString(u"    ");
}
