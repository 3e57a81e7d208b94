// The test model: the core registry, core classes carried by name, everything else plain.
#include "lib/forms/testing/test_model.h"


#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/forms/node_names.h"
#include "lib/platform/stream_file.h"

// Provides a simple test model in which elements named after a core class carry that class name
// and all other DOM nodes become plain nodes. The load functions parse a document and build the
// model, whose loadNode passes each DOM node to makeNode by way of loadSubtree. createNode makes
// parentless nodes from a class name with the same core list.
KivoTestSchema::KivoTestSchema() { initSchema(); }

const KivoTestSchema& KivoTestSchema::instance() { return KivoRegistryOnce<KivoTestSchema>(); }

KivoTestModelImpl::KivoTestModelImpl(const qvDomDocument& document)
    : KivoModelImpl(nullptr, document, Kivo::nodeTag(), qvString(u"test"), qvString(u"$test")) {}

// Answers the vocabulary's own string rather than the caller's text, or null when the name is not
// a core class; callers use that string as the node's class name.
const qvString* KivoTestModelImpl::coreClassNamed(const qvString& text) {
  static const qvString* const core[] = {&Kivo::charWidthTag(), &Kivo::fillTag(),     &Kivo::fontTag(),
                                         &Kivo::fontFileTag(),  &Kivo::linkTag(),     &Kivo::metricsTag(),
                                         &Kivo::textNodeTag(),  &Kivo::richTextNodeTag()};
  for (const qvString* name : core)
    if (KivoSameName(*name, text)) return name;
  return nullptr;
}

KivoNodeImpl* KivoTestModelImpl::makeNode(KivoNodeImpl* parent, const qvDomNode& node) {
  if (node.getNodeType() == qvDomNode::ELEMENT_NODE) {
    if (const qvString* cls = coreClassNamed(node.getLocalName())) return new KivoTestNodeImpl(parent, node, this, *cls);
  }
  return new KivoTestNodeImpl(parent, node, this, Kivo::nodeTag());
}

void KivoTestModelImpl::loadNode(KivoNodeImpl* parent, qvDomNode& node, const qvString&) {
  // The lambda captures nothing and takes the model as an argument, so the cast needs that model
  // to be a KivoTestModelImpl, as this one is.
  loadSubtree(parent, node, [](KivoModelImpl* model, KivoNodeImpl* p, const qvDomNode& n) -> KivoNodeImpl* {
    return static_cast<KivoTestModelImpl*>(model)->makeNode(p, n);
  });
}

KivoNode KivoTestModelImpl::createNode(const qvString& className, const qvString& name) {
  const int plain = className.SharesImpl(Kivo::nodeTag()) || className.IsEmpty();
  // A plain node takes its name from its element: an empty class with name "a" makes element "a"
  // of class "node". Any other class names the element itself, and the name is set separately
  // below.
  const qvString& elementName = plain ? (name.IsEmpty() ? Kivo::nodeTag() : name) : className;
  qvDomElement element = newElement(elementName);
  const qvString* core = coreClassNamed(className);
  KivoNode node(new KivoTestNodeImpl(nullptr, element, this, plain ? Kivo::nodeTag() : core ? *core : className));
  if (!plain && !name.IsEmpty()) node.setName(name);
  return node;
}

const qvString& KivoTestModelImpl::getDefaultLeafClassName(int, const qvString&) const { return Kivo::nodeTag(); }

namespace {

// The id attribute is declared before any forms node is built. Prototypes are not resolved here,
// unlike in KivoLoadProtoTestModel.
KivoModel loadInto(qvDomDocument doc) {
  doc.addId(qvString(), Kivo::IDTag());
  KivoModel model(new KivoTestModelImpl(doc));
  model.getImpl()->loadChildren(doc, qvString());
  return model;
}

}  // namespace

KivoModel KivoLoadTestModel(qvStreamFile& input) { return loadInto(qvDomDocument::load(input, 0)); }

KivoModel KivoLoadTestModel(const qvString& fileName) { return loadInto(qvDomDocument::load(fileName, 0)); }
