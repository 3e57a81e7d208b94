// Loading a configuration document (kind "kci") into keys and values.
//
//   <kivo>                         optional forms top element
//     <config>                     the model's root; may declare the kci namespace as default
//       <proto>                    prototypes: any class, each named by "id"
//       <pa> <tp> <quillex>        agent sections: keys hold keys and values, values one text
//
//   attribute   on          meaning
//   id          any node    the name "use" refers to
//   use         any node    "#" and the id of a prototype of the same class
//   useType     any node    "byVal" (copy, the default) or "byRef" (link)
//   validate    any node    "0": the grammar is off for this element alone
//   desc        any node    free text
//
// Nothing raised while one element loads leaves the loader: the error goes into the model's
// error list and that element (with its content) is skipped, so a file with mistakes still
// gives every setting it holds right. With validate="0" an unknown name is registered as a
// value when the element is empty or holds one text, else as a key, and only the five
// attribute names above are accepted; otherwise an unknown element is reported with 29203
// and an attribute outside its schema with 29226. An empty value whose class has a default
// gets that text. White space between elements is dropped where the parent takes no text.
// The walk keeps its own stack, so the DOM library's depth limit, not the machine's stack,
// bounds a document.
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/dom_text.h"
#include "lib/forms/kivo.h"
#include "lib/forms/node_message_ids.h"
#include "lib/forms/node_names.h"
#include "lib/forms/text_node.h"
#include "lib/formsvc/configuration/config_ids.h"
#include "lib/formsvc/configuration/config_model.h"
#include "lib/formsvc/configuration/config_schema.h"

namespace {

// Validate="0" on the element itself; never inherited.
int checkingOff(const qvDomNode& node) {
  if (node.getNodeType() != qvDomNode::ELEMENT_NODE) return 0;
  qvDomAttr a = qvDomElement(static_cast<const qvObjWrap&>(node)).getAttributeNodeNS(qvString(), Kivo::cfgValidateTag());
  return !a.isNull() && KivoSameName(a.getValue(), qvString(u"0"));
}

// An element with no content, or with one text, is a value; anything else a key.
uint32_t kindFromContent(const qvDomNode& node) {
  qvDomNode first = node.getFirstChild();
  if (first.isNull()) return kKivoConfigValue;
  if (first.getNextSibling().isNull() && KivoIsTextNode(first)) return kKivoConfigValue;
  return kKivoConfigKey;
}

}  // namespace

void KivoConfigurationModelImpl::loadChildren(qvDomNode& node, const qvString& name) {
  qvDomDocument doc = domDocument();
  if (!doc.isNull()) doc.addId(qvString(), Kivo::IDTag());
  KivoModelImpl::loadChildren(node, name);
  KivoConfigurationSchema::setResolveProtos(1);
  // Prototypes that cannot be resolved, and copies past the node limit, are reported to
  // the error list by the resolution itself, node by node.
  resolveProtos();
}

void KivoConfigurationModelImpl::loadNode(KivoNodeImpl* parent, qvDomNode& node, const qvString&) {
  struct Step {
    KivoNodeImpl* parent;
    qvDomNode node;
  };
  if (!parent) QvExThrow(KivoConfigMsg::kNullHandle);
  KivoNode hold(parent);
  std::vector<Step> work{{parent, node}};
  while (!work.empty()) {
    Step s = work.back();
    work.pop_back();
    // The children are those of the document: a default text that loading adds is a node
    // already.
    std::vector<qvDomNode> kids;
    for (qvDomNode c = s.node.getFirstChild(); !c.isNull(); c = c.getNextSibling())
      if (c.getNodeType() == qvDomNode::ELEMENT_NODE || KivoIsTextNode(c)) kids.push_back(c);
    KivoNodeImpl* made = nullptr;
    try {
      made = loadOne(s.parent, s.node);
    } catch (const qvExFull& error) {
      addErrorList(error);
      made = nullptr;
    }
    if (!made) continue;
    // In document order: pushed last to first.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) work.push_back({made, *it});
  }
}

KivoNodeImpl* KivoConfigurationModelImpl::loadOne(KivoNodeImpl* parent, qvDomNode& node) {
  if (KivoIsTextNode(node) && !parent->isValidChild(Kivo::textNodeTag()) && KivoIsXmlSpace(node.getNodeValue())) {
    qvDomNode domParent = node.getParentNode();
    if (!domParent.isNull()) domParent.removeChild(node);
    return nullptr;
  }
  return checkingOff(node) ? loadUnchecked(parent, node) : loadChecked(parent, node);
}

namespace {

// Appends `made` under `parent` and binds it to its element. A key takes keys and values
// only: anything else it leaves out is reported like a child the grammar refuses.
KivoNodeImpl* place(KivoNodeImpl* parent, KivoNode& made, qvDomNode& node, KivoModelImpl* model, int validate) {
  made.nodeImpl()->setModel(model);
  parent->appendNode(made, validate);
  if (made.nodeImpl()->getParentImpl() != parent)
    throw qvExFull(qvFormatPos(KivoMsg::kAppendNotValid, parent->getClassName()) << made.getClassName());
  made.nodeImpl()->setDomPeer(node);
  return made.nodeImpl();
}

}  // namespace

KivoNodeImpl* KivoConfigurationModelImpl::loadUnchecked(KivoNodeImpl* parent, qvDomNode& node) {
  qvDomNamedNodeMap attributes = node.getAttributes();
  for (unsigned i = 0, n = attributes.isNull() ? 0 : attributes.getLength(); i < n; ++i) {
    const qvString attribute = attributes.item(i).getNodeName();
    if (!KivoConfigurationSchema::isValidAttr(attribute))
      addErrorList(qvExFull(qvFormatPos(KivoConfigMsg::kBadAttribute, attribute)));
  }
  const qvString name = node.getNodeName();
  KivoConfigurationModel self(qvObjWrap(this));
  KivoNode made = KivoConfigurationSchema::getInstance(name, self, 0);
  const int registered = made.isNull();
  if (registered) made = KivoConfigurationSchema::getElemInstance(name, kindFromContent(node), self, 0);
  // A model inside a model is refused, with the grammar or without.
  if (made.isNull() || made.IsDerivedFrom(kKivoConfigRoot))
    throw qvExFull(qvFormatPos(KivoMsg::kAppendNotValid, parent->getClassName()) << name);
  const int configNode = made.IsDerivedFrom(kKivoConfigKey) || made.IsDerivedFrom(kKivoConfigValue);
  if (configNode) static_cast<KivoConfigurationNodeImpl*>(made.nodeImpl())->setValidate(0);
  KivoNodeImpl* placed = place(parent, made, node, this, 0);
  if (registered || node.hasChildNodes()) return placed;
  const qvDomAttr use = qvDomElement(static_cast<const qvObjWrap&>(node)).getAttributeNodeNS(qvString(), Kivo::useTag());
  if (!use.isNull()) {
    const qvString text = use.getValue();
    if (text.Length() >= 2 && text[0] == u'#' &&
        !placed->findProto(placed->getClassName(), text.Substring(1, text.Length() - 1)).isNull())
      return placed;
  }
  addDefaultText(placed);
  return placed;
}

KivoNodeImpl* KivoConfigurationModelImpl::loadChecked(KivoNodeImpl* parent, qvDomNode& node) {
  // CDATA is text like any other.
  const qvString name = KivoIsTextNode(node) ? Kivo::textNodeTag() : node.getNodeName();
  KivoNode made = KivoConfigurationSchema::getInstance(name, KivoConfigurationModel(qvObjWrap(this)), 0);
  if (made.isNull()) {
    addErrorList(qvExFull(qvFormatPos(KivoConfigMsg::kUnknownElement, name)));
    return nullptr;
  }
  KivoNodeImpl* placed = place(parent, made, node, this, 1);
  if (!node.hasChildNodes()) addDefaultText(placed);
  qvDomNamedNodeMap attributes = node.getAttributes();
  for (unsigned i = 0, n = attributes.isNull() ? 0 : attributes.getLength(); i < n; ++i) {
    const qvString attribute = attributes.item(i).getNodeName();
    if (!placed->isValidAttr(attribute)) addErrorList(qvExFull(qvFormatPos(KivoConfigMsg::kBadAttribute, attribute)));
  }
  return placed;
}

void KivoConfigurationModelImpl::addDefaultText(KivoNodeImpl* value) {
  const qvString& name = value->getClassName();
  if (!KivoConfigurationSchema::hasDefaultValue(name)) return;
  KivoNode text = KivoConfigurationSchema::getInstance(Kivo::textNodeTag(), KivoConfigurationModel(qvObjWrap(this)), 1);
  if (text.isNull()) return;
  text.nodeImpl()->setModel(this);
  value->appendNode(text, 1);
  qvDomNode(text.nodeImpl()->getDomPeer()).setNodeValue(KivoConfigurationSchema::getDefaultValue(name));
}
