// Text and rich text nodes: reading the content from the DOM (walked without recursion),
// the prototype's content while the own one is empty, setting it, and the "value" script
// property.
#include "lib/forms/text_node.h"

#include "lib/core/qvexception.h"
#include "lib/dom/qvdom.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/message_ids.h"
#include "lib/platform/memory_stream.h"

namespace {

int isValueName(const qvString& name) { return !name.IsNull() && name.CompareCase(Kivo::valueTag()) == 0; }

// Every node value of the subtree below and including `root`, in document order. An
// attribute's value is its own text.
void appendSubtreeText(qvString& out, const qvDomNode& root) {
  if (root.getNodeType() == qvDomNode::ATTRIBUTE_NODE) {
    out += root.getNodeValue();
    return;
  }
  qvDomNode n = root;
  for (;;) {
    out += n.getNodeValue();
    qvDomNode next = n.getFirstChild();
    if (next.isNull()) {
      while (!(n == root) && (next = n.getNextSibling()).isNull()) n = n.getParentNode();
      if (n == root) return;
    }
    n = next;
  }
}

// Shared by both classes: the DOM node takes the text, a made-up node becomes real, and the
// node shows its own text from now on.
template <class Impl>
void setNodeText(Impl& node, const qvString& text) {
  qvDomNode peer = node.getDomPeer();
  peer.setNodeValue(text);
  node.isDefaultProperty(0);
  node.addByRefProto(KivoProtoableNode(), 0);
}

KivoArg stringArg(const qvString& text) {
  KivoArg arg;
  arg.setString(text);
  return arg;
}

}  // namespace

const qvString& KivoTextNodeImpl::getClassName() const { return Kivo::textNodeTag(); }

void KivoTextNodeImpl::getValuesFromDom(qvString& out, const qvDomNode& node) const { appendSubtreeText(out, node); }

qvString KivoTextNodeImpl::getValue() const {
  // Along the prototype chain, which never closes, to the first node with text of its own.
  const KivoTextNodeImpl* node = this;
  for (;;) {
    qvString text;
    const qvDomNode& peer = node->getDomPeer();
    if (peer.isNull()) return text;
    if (peer.getNodeType() == qvDomNode::TEXT_NODE) text = peer.getNodeValue();
    else node->getValuesFromDom(text, peer);
    if (text.Length() || !node->hasByRefProto()) return text;
    node = KivoTextNode(node->getByRefProto()).textImpl();
  }
}

void KivoTextNodeImpl::setValue(const qvString& text) { setNodeText(*this, text); }

KivoNode KivoTextNodeImpl::clone(int deep) {
  KivoNode copy = KivoProtoableNodeImpl::clone(deep);
  if (!deep || copy.isNull() || !copy.IsDerivedFrom(kTypeId)) return copy;
  const qvDomNode& peer = copy.nodeImpl()->getDomPeer();
  if (!peer.isNull() && (peer.getNodeType() == qvDomNode::TEXT_NODE || peer.getNodeType() == qvDomNode::CDATA_SECTION_NODE))
    KivoTextNode(copy).setValue(getValue());
  return copy;
}

KivoArg KivoTextNodeImpl::getScriptProperty(const qvString& name) {
  if (isValueName(name)) return stringArg(getValue());
  return KivoProtoableNodeImpl::getScriptProperty(name);
}

void KivoTextNodeImpl::setScriptProperty(const qvString& name, const KivoArg& value) {
  if (isValueName(name)) return setValue(value.getString());
  KivoProtoableNodeImpl::setScriptProperty(name, value);
}

const qvString& KivoRichTextNodeImpl::getClassName() const { return Kivo::richTextNodeTag(); }

void KivoRichTextNodeImpl::getValuesFromDom(qvString& out, const qvDomNode& node, int markup) const {
  if (!markup) return appendSubtreeText(out, node);
  qvMemoryStreamFile stream;
  node.getOwnerDocument().saveAs(stream, node, qvDomDocument::kRaw);
  out += stream.toString();
}

qvString KivoRichTextNodeImpl::getValue(int markup) const {
  const KivoRichTextNodeImpl* node = this;
  for (;;) {
    qvString text;
    const qvDomNode& peer = node->getDomPeer();
    if (peer.isNull()) return text;
    node->getValuesFromDom(text, peer, markup);
    if (text.Length() || !node->hasByRefProto()) return text;
    node = KivoRichTextNode(node->getByRefProto()).richImpl();
  }
}

void KivoRichTextNodeImpl::setValue(const qvString& text) { setNodeText(*this, text); }

KivoArg KivoRichTextNodeImpl::getScriptProperty(const qvString& name) {
  if (isValueName(name)) return stringArg(getValue(0));
  return KivoProtoableNodeImpl::getScriptProperty(name);
}

void KivoRichTextNodeImpl::setScriptProperty(const qvString& name, const KivoArg& value) {
  if (isValueName(name)) return setValue(value.getString());
  KivoProtoableNodeImpl::setScriptProperty(name, value);
}

KivoTextNode::KivoTextNode(const qvObjWrap& object) : KivoProtoableNode(object) {
  if (!isNull() && !IsDerivedFrom(KivoTextNodeImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
}

KivoObject KivoTextNode::getInstance(KivoModelImpl* model, qvDomNode& node) {
  return KivoObject(qvObjWrap(new KivoTextNodeImpl(nullptr, node, model)));
}

KivoRichTextNode::KivoRichTextNode(const qvObjWrap& object) : KivoProtoableNode(object) {
  if (!isNull() && !IsDerivedFrom(KivoRichTextNodeImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
}

KivoObject KivoRichTextNode::getInstance(KivoModelImpl* model, qvDomNode& node) {
  return KivoObject(qvObjWrap(new KivoRichTextNodeImpl(nullptr, node, model)));
}
