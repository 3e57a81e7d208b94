// Saving: the change between a plain data document and a package, the wrappers a package
// save puts around each data element, and the namespace declaration of the model element.
//
// The package document (package elements in the package namespace, attributes without
// namespace):
//
// | element | attributes, in order | content |
// |---|---|---|
// | `qvkpf:KPF` | none | one `qvkpf:Package` |
// | `qvkpf:Package` | none | two `qvkpf:Resource` |
// | first `qvkpf:Resource` | `Location` = the first data element's name, or "default" | one `qvkpf:Link` |
// | `qvkpf:Link` | `ContentType` = "application/x-vorlane-cft" | empty |
// | second `qvkpf:Resource` | `Location` = "default.xml" | one `qvkpf:Content` |
// | `qvkpf:Content` | `ContentType` = "text/xml", `Location` = "default.xml" | one `kivo:Data` (data namespace) |
// | `kivo:Data` | none | each data element in its own `kivo:DataGroup` (data namespace) |
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/forms/node_names.h"
#include "lib/formsvc/data/data_ids.h"
#include "lib/formsvc/data/data_model.h"
#include "lib/formsvc/data/data_ns.h"

namespace {

// Rebuilds the top of the DOM document when the save format changes, and prepares the tree just
// before it is written. setSaveFormat keeps the model's nodes and moves their DOM elements under
// new wrapper elements, giving the data root, and for a plain document the model too, a new DOM
// peer. preSave acts only in package format and puts each data element in a group wrapper.
// saveFormat_ links the two and is set last, once the new tree stands.
qvDomElement packageElement(qvDomDocument& doc, const char16_t* local) {
  return doc.createElementNS(KivoDataNS::package(), qvString(u"qvkpf:") + qvString(local));
}

qvDomElement dataElement(qvDomDocument& doc, const char16_t* local) {
  return doc.createElementNS(KivoDataNS::data(), qvString(u"kivo:") + qvString(local));
}

// A copy of the child list, so that moving DOM nodes cannot disturb the walk. The pointers hold no
// reference: the nodes must stay in the model while the copy is used.
std::vector<KivoNodeImpl*> childrenOf(KivoNodeImpl* node) {
  std::vector<KivoNodeImpl*> out;
  qvObjArrayList& kids = node->childNodes();
  const uint32_t n = kids.isNull() ? 0 : kids.size();
  for (uint32_t i = 0; i < n; ++i) out.push_back(static_cast<KivoNodeImpl*>(kids.get(i).getObjPtr()));
  return out;
}

// appendChild takes a node out of its old parent, so this moves rather than copies. Values bound
// to attributes are left out, since an attribute cannot be a child of an element.
void moveElementsInto(qvDomNode& target, const std::vector<KivoNodeImpl*>& nodes) {
  for (KivoNodeImpl* n : nodes) {
    qvDomNode e = n->getDomPeer();
    if (!e.isNull() && e.getNodeType() != qvDomNode::ATTRIBUTE_NODE) target.appendChild(e);
  }
}

}  // namespace

void KivoDataModelImpl::setSaveFormat(uint32_t format) {
  if (format == saveFormat_) return;
  KivoDataGroup root = dataRootGroup();
  // Both refusals come before the first change to the document, so a refused call leaves it as it
  // was.
  if (root.isNull() || format > 1) QvExThrow(KivoDataMsg::kNotSupported);
  qvDomDocument doc = domDocument();
  const std::vector<KivoNodeImpl*> data = childrenOf(root.nodeImpl());
  qvDomNode oldTop = doc.getDocumentElement();
  if (format == 1) {
    const qvString location = data.empty() ? qvString(u"default") : data.front()->getName();
    // The old top goes before the package is added, because a document takes only one document
    // element.
    if (!oldTop.isNull()) doc.removeChild(oldTop);
    qvDomElement kpf = packageElement(doc, u"KPF");
    qvDomElement package = packageElement(doc, u"Package");
    qvDomElement link = packageElement(doc, u"Resource");
    link.setAttributeNS(qvString(), qvString(u"Location"), location);
    qvDomElement linkTo = packageElement(doc, u"Link");
    linkTo.setAttributeNS(qvString(), qvString(u"ContentType"), qvString(u"application/x-vorlane-cft"));
    qvDomElement resource = packageElement(doc, u"Resource");
    resource.setAttributeNS(qvString(), qvString(u"Location"), qvString(u"default.xml"));
    qvDomElement content = packageElement(doc, u"Content");
    content.setAttributeNS(qvString(), qvString(u"ContentType"), qvString(u"text/xml"));
    content.setAttributeNS(qvString(), qvString(u"Location"), qvString(u"default.xml"));
    qvDomElement dataTop = dataElement(doc, u"Data");
    kpf.appendChild(package);
    package.appendChild(link);
    link.appendChild(linkTo);
    package.appendChild(resource);
    resource.appendChild(content);
    content.appendChild(dataTop);
    moveElementsInto(dataTop, data);
    root.nodeImpl()->setDomPeer(dataTop);
    // The new peer is named Data, not data, so the group is given its name as an override; the way
    // back to plain clears it.
    root.groupImpl()->setNameOverride(Kivo::data());
    doc.appendChild(kpf);
  } else {
    qvDomElement datasets = dataElement(doc, u"datasets");
    qvDomElement dataTop = dataElement(doc, u"data");
    const std::vector<KivoNodeImpl*> models = childrenOf(this);
    // The peers change before any move: moveElementsInto asks the nodes for their peers, so the
    // data root must already stand for dataTop when it is put under datasets.
    setDomPeer(datasets);
    root.nodeImpl()->setDomPeer(dataTop);
    root.groupImpl()->setNameOverride(qvString());
    qvDomNode newTop;
    // One data element alone becomes the document element itself, two of them go under kivo:data,
    // and a model with more than one child needs kivo:datasets around them all.
    if (models.size() <= 1 && data.size() == 1) {
      newTop = data.front()->getDomPeer();
    } else {
      moveElementsInto(dataTop, data);
      if (models.size() == 1) {
        newTop = dataTop;
      } else {
        moveElementsInto(datasets, models);
        newTop = datasets;
      }
    }
    // When newTop is itself the document element, this takes it out, and the parent test on oldTop
    // then prevents a second removal.
    if (!newTop.getParentNode().isNull()) newTop.getParentNode().removeChild(newTop);
    if (!oldTop.isNull() && !oldTop.getParentNode().isNull()) doc.removeChild(oldTop);
    doc.appendChild(newTop);
  }
  saveFormat_ = format;
}

void KivoDataModelImpl::preSave() {
  KivoDataGroup root = dataRootGroup();
  if (saveFormat_ != 1 || root.isNull()) return;
  qvDomDocument doc = domDocument();
  for (KivoNodeImpl* child : childrenOf(root.nodeImpl())) {
    qvDomNode e = child->getDomPeer();
    if (e.isNull() || e.getNodeType() == qvDomNode::ATTRIBUTE_NODE) continue;
    qvDomNode parent = e.getParentNode();
    // An element already wrapped is skipped, so saving twice adds no second wrapper.
    if (parent.isNull() || KivoSameName(parent.getNodeName(), qvString(u"kivo:DataGroup"))) continue;
    qvDomElement wrapper = dataElement(doc, u"DataGroup");
    // Wrappers go to the end of the parent in list order: with A and B, the wrapper of A lands
    // after B, then the wrapper of B after that, which leaves A before B.
    parent.appendChild(wrapper);
    wrapper.appendChild(e);
  }
}

void KivoDataModelImpl::updateFromPeer(qvObjWrap source, qvPeer::eEventType type, const qvString& name,
                                       qvObjWrap object) {
  if (type == qvPeer::kAboutToSave && !getDomPeer().isNull() && getDomPeer().getNodeType() == qvDomNode::ELEMENT_NODE)
    qvDomElement(static_cast<const qvObjWrap&>(getDomPeer())).setAttributeNS(qvString(), qvString(u"xmlns:kivo"), KivoDataNS::data());
  KivoModelImpl::updateFromPeer(source, type, name, object);
}
