// Data values: the value text (single text child, rich text, or own text followed by the
// child values), the move between element and attribute form, content type and match,
// the DOM notifications that keep the single text child, and cloning.
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/node_names.h"
#include "lib/formsvc/data/data_ids.h"
#include "lib/formsvc/data/data_model.h"
#include "lib/formsvc/data/data_ns.h"

namespace {

// Reads, writes and copies the text of a data value, whose DOM peer is an element, an attribute or
// a text node. single_ remembers the element's only text child; while it is set, getValue and
// setValue go straight to it, and otherwise they work through the child values and the DOM.
// updateFromPeer finds single_ anew when the peer's children change, so setValue changes the DOM
// and leaves the field alone. Content type and match are not kept in the object but read from the
// element at each call.
int isTextKind(const qvDomNode& n) {
  return !n.isNull() && (n.getNodeType() == qvDomNode::TEXT_NODE || n.getNodeType() == qvDomNode::CDATA_SECTION_NODE);
}

// The attribute of that local name in an accepted data namespace, or null.
qvDomNode dataAttribute(const qvDomNode& node, const qvString& local) {
  // An attribute under any accepted version of the data namespace is found; one of the same name
  // without a namespace is not.
  if (node.isNull() || node.getNodeType() != qvDomNode::ELEMENT_NODE || !node.hasAttributes()) return qvDomNode();
  qvDomNamedNodeMap map = node.getAttributes();
  for (unsigned i = 0; i < map.getLength(); ++i) {
    qvDomNode a = map.item(i);
    if (KivoSameName(a.getLocalName(), local) && KivoDataNS::isDataNS(a.getNameSpaceURI())) return a;
  }
  return qvDomNode();
}

// Every node value of the subtree in document order, own value first; walked with a stack
// of its own.
qvString subtreeText(const qvDomNode& top) {
  qvString out;
  std::vector<qvDomNode> work{top};
  while (!work.empty()) {
    qvDomNode n = work.back();
    work.pop_back();
    out += n.getNodeValue();
    std::vector<qvDomNode> kids;
    for (qvDomNode c = n.getFirstChild(); !c.isNull(); c = c.getNextSibling()) kids.push_back(c);
    // Pushed last to first, so the first child is popped next: children a and b give ab.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) work.push_back(*it);
  }
  return out;
}

const qvString& metaDataText() { return Kivo::metaData(); }
const qvString& dataText() {
  static const qvString text(u"data");
  return text;
}

}  // namespace

// The peer's kind decides what the value contains: an attribute makes it metaData, anything else,
// a null peer included, makes it data. single_ stays null here until singleTextChild, clone or
// updateFromPeer sets it.
KivoDataValueImpl::KivoDataValueImpl(KivoNodeImpl* parent, const qvDomNode& node, KivoDataModelImpl* model)
    : KivoNodeImpl(parent, node, model),
      metaData_(!node.isNull() && node.getNodeType() == qvDomNode::ATTRIBUTE_NODE) {}

const qvString& KivoDataValueImpl::getContains() const { return metaData_ ? metaDataText() : dataText(); }

// The type test makes the cast valid. On null, setValue and setContains refuse the work that needs
// new DOM nodes, while clone copies the peer without loading its children.
KivoDataModelImpl* KivoDataValueImpl::dataModel() const {
  KivoModelImpl* m = getModelImpl();
  return m && m->IsDerivedFrom(KivoDataModelImpl::kTypeId) ? static_cast<KivoDataModelImpl*>(m) : nullptr;
}

const qvString& KivoDataValueImpl::getClassName() const { return Kivo::dataValue(); }

namespace {

// A value element's name: its local name, "" for the "#text" of a text-node value. Asked of
// every value a translation writes: the one string is handed out as it is (no copy on the
// way out), and only a name of the tag's length and first character is compared with it.
qvString ElementValueName(const qvDomNode& peer) {
  qvString local = peer.getLocalName();
  const qvString& textTag = Kivo::textNodeTag();
  const bool maybeTag = local.Length() == textTag.Length() &&
                        static_cast<const char16_t*>(local)[0] == static_cast<const char16_t*>(textTag)[0];
  // A node made without namespace support has a null local name and gives its node name instead.
  if (maybeTag && KivoSameName(local, textTag))
    local = qvString::EmptyString();
  else if (local.IsNull())
    local = peer.getNodeName();
  return local;
}

}  // namespace

qvString KivoDataValueImpl::getName() {
  const qvDomNode& peer = getDomPeer();
  if (peer.isNull()) return qvString();
  const auto type = peer.getNodeType();
  if (type == qvDomNode::TEXT_NODE || type == qvDomNode::CDATA_SECTION_NODE) return qvString::EmptyString();
  return ElementValueName(peer);
}

void KivoDataValueImpl::setName(const qvString& name) {
  qvDomNode peer = getDomPeer();
  peer.setNodeName(name);
}

int KivoDataValueImpl::isValidElement(const qvString& name) { return KivoSameName(name, Kivo::dataValue()); }

qvString KivoDataValueImpl::getContentType() const {
  const qvDomNode& peer = getDomPeer();
  if (peer.isNull() || peer.getNodeType() != qvDomNode::ELEMENT_NODE) return qvString::EmptyString();
  qvDomNode attr = dataAttribute(peer, Kivo::contentTypeTag());
  if (!attr.isNull()) return attr.getNodeValue();
  for (qvDomNode c = peer.getFirstChild(); !c.isNull(); c = c.getNextSibling()) {
    // Only the first element child is asked. Text followed by an XHTML paragraph is text/html, but
    // an XHTML element behind an element of another namespace does not count.
    if (c.getNodeType() != qvDomNode::ELEMENT_NODE) continue;
    return KivoSameName(c.getNameSpaceURI(), Kivo::xhtmlNS()) ? Kivo::textHtmlTag() : qvString::EmptyString();
  }
  return qvString::EmptyString();
}

// For an element without attributes this repeats the child rule of getContentType, so a change to
// one must be made in the other.
int KivoDataValueImpl::isContentHtml() const {
  const qvDomNode& peer = getDomPeer();
  if (peer.isNull() || peer.getNodeType() != qvDomNode::ELEMENT_NODE) return 0;
  // An attribute may name the type; without attributes the first element child decides.
  if (peer.hasAttributes()) return getContentType().Equals(u"text/html");
  for (qvDomNode c = peer.getFirstChild(); !c.isNull(); c = c.getNextSibling())
    if (c.getNodeType() == qvDomNode::ELEMENT_NODE) return KivoSameName(c.getNameSpaceURI(), Kivo::xhtmlNS());
  return 0;
}

void KivoDataValueImpl::setContentType(const qvString& text) {
  const qvDomNode& peer = getDomPeer();
  if (peer.isNull() || peer.getNodeType() != qvDomNode::ELEMENT_NODE) QvExThrow(KivoDataMsg::kNotAnElement);
  qvDomElement(static_cast<const qvObjWrap&>(peer)).setAttributeNS(KivoDataNS::data(), qvString(u"kivo:contentType"), text);
}

// The numbers are those of KivoMatchType: none is 0, many is 2, and a missing attribute or any
// other word counts as once, 1. A value bound to an attribute or a text node therefore gives 1.
int KivoDataValueImpl::getMatch() const {
  static const qvThreadSafeString match(u"match"), none(u"none"), many(u"many");
  qvDomNode attr = dataAttribute(getDomPeer(), match);
  if (attr.isNull()) return 1;
  const qvString v = attr.getNodeValue();
  if (KivoSameName(v, none)) return 0;
  if (KivoSameName(v, many)) return 2;
  return 1;
}

// Any attribute rules the value out, whichever it is, since it could set the content type or the
// match.
int KivoDataValueImpl::isPlainText() const {
  if (single_.isNull()) return 0;
  const qvDomNode& peer = getDomPeer();
  return !peer.isNull() && peer.getNodeType() == qvDomNode::ELEMENT_NODE && !peer.hasAttributes();
}

void KivoDataValueImpl::setMatch(int match) {
  const qvDomNode& peer = getDomPeer();
  if (peer.isNull() || peer.getNodeType() != qvDomNode::ELEMENT_NODE) QvExThrow(KivoDataMsg::kNotAnElement);
  const char16_t* text = match == 0 ? u"none" : match == 1 ? u"once" : match == 2 ? u"many" : u"";
  qvDomElement(static_cast<const qvObjWrap&>(peer)).setAttributeNS(KivoDataNS::data(), qvString(u"kivo:match"), qvString(text));
}

qvString KivoDataValueImpl::getValue() {
  if (!single_.isNull()) return single_.getNodeValue();
  // Rich text comes from the DOM and not from the child values, so text counts however deep in the
  // markup it sits.
  if (KivoSameName(getContentType(), Kivo::textHtmlTag())) return subtreeText(getDomPeer());
  // Own text, then each child value's, depth first with a stack of its own.
  qvString out;
  std::vector<KivoDataValueImpl*> work{this};
  while (!work.empty()) {
    KivoDataValueImpl* v = work.back();
    work.pop_back();
    // The value itself was tested above. These shortcuts serve its child values, which add their
    // whole text at once and are not walked further.
    if (v != this && !v->single_.isNull()) {
      out += v->single_.getNodeValue();
      continue;
    }
    if (v != this && KivoSameName(v->getContentType(), Kivo::textHtmlTag())) {
      out += subtreeText(v->getDomPeer());
      continue;
    }
    if (!v->getDomPeer().isNull()) out += v->getDomPeer().getNodeValue();
    qvObjArrayList& kids = v->childNodes();
    const uint32_t n = kids.isNull() ? 0 : kids.size();
    // Backwards, so that the first child is popped first: text a, a child element holding b, and
    // text c give abc.
    for (uint32_t i = n; i > 0; --i) {
      qvObjWrap w = kids.get(i - 1);
      if (!w.IsDerivedFrom(kTypeId)) continue;
      auto* child = static_cast<KivoDataValueImpl*>(w.getObjPtr());
      // An attribute's value is not part of the text of the element that carries it.
      if (!child->metaData_) work.push_back(child);
    }
  }
  return out;
}

void KivoDataValueImpl::setValue(const qvString& text) {
  // The text node is changed in place, so single_ stays valid.
  if (!single_.isNull()) {
    single_.setNodeValue(text);
    return;
  }
  qvDomNode peer = getDomPeer();
  if (peer.isNull()) QvExThrow(KivoDataMsg::kNotSupported);
  if (peer.getNodeType() == qvDomNode::ATTRIBUTE_NODE || isTextKind(peer)) {
    peer.setNodeValue(text);
    return;
  }
  while (childNodes().size() > 0) KivoNode(childNodes().get(childNodes().size() - 1)).nodeImpl()->remove();
  while (!peer.getLastChild().isNull()) peer.removeChild(peer.getLastChild());
  // The child values and the DOM children are gone by now. An empty text leaves the element
  // without children rather than with an empty text node.
  if (!text.IsEmpty()) {
    KivoDataModelImpl* model = dataModel();
    if (!model) QvExThrow(KivoDataMsg::kNotSupported);
    peer.appendChild(model->newTextNode(text));
  }
}

// Moves the value between a child element and an attribute of the parent's element. Asking for the
// present form does nothing; the word, the model and the parent are checked before anything
// changes.
void KivoDataValueImpl::setContains(const qvString& text) {
  if (KivoSameName(text, getContains())) return;
  KivoDataModelImpl* model = dataModel();
  if (!KivoSameName(text, dataText()) && !KivoSameName(text, metaDataText()))
    throw qvExFull(qvFormatPos(KivoDataMsg::kBadWord, text) << qvString(u"contains"));
  if (!model || !getParentImpl()) QvExThrow(KivoDataMsg::kNotSupported);
  // Name and value are read now because both come from the peer, which is about to be replaced.
  const qvString name = getName();
  const qvString value = getValue();
  qvDomElement parentElement(static_cast<const qvObjWrap&>(getParentImpl()->getDomPeer()));
  if (KivoSameName(text, dataText())) {
    metaData_ = 0;
    qvDomAttr attr = parentElement.getAttributeNodeNS(qvString(), name);
    // The attribute's own text is preferred; the value read above serves when the parent has no
    // attribute of that name.
    qvString old = value;
    if (!attr.isNull()) {
      old = attr.getNodeValue();
      parentElement.removeAttributeNode(attr);
    }
    qvDomElement e = model->newElement(name);
    parentElement.appendChild(e);
    // The new peer must be set before setValue, which writes to the current one.
    setDomPeer(e);
    setValue(old);
    return;
  }
  // An attribute can hold no children and needs a name, so such values are refused while nothing
  // has changed yet.
  if ((!childNodes().isNull() && childNodes().size() > 0) || name.IsEmpty()) QvExThrow(KivoDataMsg::kNotSupported);
  metaData_ = 1;
  qvDomNode peer = getDomPeer();
  // The remembered text node leaves with the old element. If kept, it would go on answering
  // getValue and taking setValue in place of the attribute.
  single_ = qvDomNode();
  if (!peer.getParentNode().isNull()) peer.getParentNode().removeChild(peer);
  qvDomAttr attr = model->newAttribute(name);
  attr.setNodeValue(value);
  parentElement.setAttributeNodeNS(attr);
  setDomPeer(attr);
}

void KivoDataValueImpl::updateFromPeer(qvObjWrap source, qvPeer::eEventType type, const qvString& name,
                                       qvObjWrap object) {
  qvDomNode peer = getDomPeer();
  if (!peer.isNull() && (type == qvPeer::kNormalized || type == qvPeer::kChildAdded || type == qvPeer::kChildRemoved)) {
    qvDomNode remembered = single_;
    single_ = qvDomNode();
    qvDomNode first = peer.getFirstChild();
    // A lone text or CDATA child is the whole value. In the other cases single_ stays null and
    // getValue walks the child values.
    if (!first.isNull() && first.getNextSibling().isNull() && isTextKind(first)) {
      single_ = first;
    } else if (!remembered.isNull() && !first.isNull() && !first.getNextSibling().isNull() &&
               remembered.getParentNode() == peer) {
      // The text that stood alone becomes a nameless child value of its own.
      KivoNode made(new KivoDataValueImpl(this, remembered, dataModel()));
      // Keeps the child values in document order. Made with this value as parent, the new one
      // stands last in the list, but its text is the first DOM child, so it moves to the front.
      if (remembered == first) {
        qvObjArrayList& kids = childNodes();
        kids.remove(kids.size() - 1);
        kids.add(0, made);
      }
    }
  }
  if (type == qvPeer::kAboutToSave && !peer.isNull() && peer.getNodeType() == qvDomNode::ELEMENT_NODE) {
    qvDomElement e(static_cast<const qvObjWrap&>(peer));
    int hasChild = 0, hasText = 0;
    for (qvDomNode c = peer.getFirstChild(); !c.isNull(); c = c.getNextSibling()) {
      hasChild = 1;
      if (isTextKind(c)) hasText = 1;
    }
    // An element with children but no text among them could be read back as a group, so it is
    // marked as a value. With text, or with no child at all, a mark left from before is taken off.
    if (hasChild && !hasText) {
      e.setAttributeNS(KivoDataNS::data(), qvString(u"kivo:dataNode"), Kivo::dataValue());
    } else {
      qvDomNode attr = dataAttribute(peer, Kivo::dataNode());
      // Removed under the namespace it was found in, which may be another version than the one
      // written above.
      if (!attr.isNull()) e.removeAttributeNS(attr.getNameSpaceURI(), Kivo::dataNode());
    }
  }
  KivoNodeImpl::updateFromPeer(source, type, name, object);
}

KivoNode KivoDataValueImpl::clone(int deep) {
  KivoDataModelImpl* model = dataModel();
  qvDomNode copy = getDomPeer().cloneNode(deep);
  // A shallow DOM copy of an element has no children, so the single text is added by hand: a
  // shallow clone of a value holding abc still gives abc.
  if (!deep && !single_.isNull()) copy.appendChild(single_.cloneNode(0));
  KivoNode made(new KivoDataValueImpl(nullptr, copy, model));
  auto* value = static_cast<KivoDataValueImpl*>(made.nodeImpl());
  if (deep && model && model->attributeMode() == 1 && copy.getNodeType() == qvDomNode::ELEMENT_NODE) {
    qvDomNamedNodeMap map = copy.getAttributes();
    for (unsigned i = 0; i < map.getLength(); ++i) {
      qvDomNode a = map.item(i);
      model->loadNode(value, a, qvString());
    }
  }
  qvDomNode first = copy.getFirstChild();
  // The same test as in updateFromPeer, needed here because the copied children were in place
  // before the new value was made.
  if (!first.isNull() && first.getNextSibling().isNull() && isTextKind(first)) {
    value->single_ = first;
  } else if (model) {
    // Listed first and loaded afterwards, so the walk over the siblings does not depend on what
    // loadNode does to them. Comments and processing instructions stay in the DOM copy but are not
    // loaded.
    std::vector<qvDomNode> kids;
    for (qvDomNode c = first; !c.isNull(); c = c.getNextSibling())
      if (c.getNodeType() == qvDomNode::ELEMENT_NODE || isTextKind(c)) kids.push_back(c);
    for (qvDomNode& c : kids) model->loadNode(value, c, qvString());
  }
  return made;
}

KivoArg KivoDataValueImpl::getScriptProperty(const qvString& name) {
  KivoArg result;
  // The empty name stands for the default property, the value text.
  if (name.IsEmpty() || KivoSameName(name, Kivo::valueTag())) result.setString(getValue());
  else if (KivoSameName(name, qvString(u"contains"))) result.setString(getContains());
  else if (KivoSameName(name, Kivo::contentTypeTag())) result.setString(getContentType());
  else return KivoNodeImpl::getScriptProperty(name);
  return result;
}

void KivoDataValueImpl::setScriptProperty(const qvString& name, const KivoArg& value) {
  if (KivoSameName(name, qvString(u"contains"))) {
    setContains(value.getString());
  } else if (KivoSameName(name, Kivo::contentTypeTag())) {
    setContentType(value.getString());
  } else if (name.IsEmpty() && value.getArgType() == KivoArg::kObject) {
    // An object assigned to the default property replaces this value in its parent. This branch
    // must come before the text branch, which takes the empty name too.
    KivoNode replacement(static_cast<const qvObjWrap&>(value.getObject()));
    KivoNodeImpl* parent = getParentImpl();
    if (!parent) QvExThrow(KivoDataMsg::kNotSupported);
    KivoNode self(this);
    // Insertion comes before removal because this node marks the place for the replacement.
    parent->insertNode(replacement, self);
    remove();
  } else if (name.IsEmpty() || KivoSameName(name, Kivo::valueTag())) {
    setValue(value.getString());
  } else {
    KivoNodeImpl::setScriptProperty(name, value);
  }
}

KivoDataValue::KivoDataValue(const qvObjWrap& object) {
  if (object.isNull()) return;
  if (!object.IsDerivedFrom(KivoDataValueImpl::kTypeId)) QvExThrow(KivoDataMsg::kWrongObjectKind);
  qvObjWrap::operator=(object);
}

// The new value has no parent yet. A model of another kind is passed on as null rather than cast.
KivoObject KivoDataValue::getInstance(KivoModelImpl* model, qvDomNode& node) {
  auto* data = model && model->IsDerivedFrom(KivoDataModelImpl::kTypeId) ? static_cast<KivoDataModelImpl*>(model) : nullptr;
  return KivoDataValue(new KivoDataValueImpl(nullptr, node, data));
}
