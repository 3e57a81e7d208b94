/*
 * Turns XML into a small form model whose schema knows the "log" class. A text is parsed into a
 * document first, and both loaders then share one path: the model is built on the document and its
 * children are loaded. During loading, loadNode hands makeLogTestNode to loadSubtree as the
 * function that picks each node's class.
 */
#include "lib/formsvc/agent/testing/log_test_model.h"

#include "lib/dom/qvdom.h"
#include "lib/forms/kivo.h"
#include "lib/forms/text_node.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/mutex.h"

namespace {

KivoNodeImpl* makeLogTestNode(KivoModelImpl* model, KivoNodeImpl* parent, const qvDomNode& node) {
  switch (node.getNodeType()) {
    case qvDomNode::TEXT_NODE:
    case qvDomNode::CDATA_SECTION_NODE: return new KivoTextNodeImpl(parent, node, model);
    case qvDomNode::ELEMENT_NODE: break;
    // Comments, processing instructions and other node kinds get no form node.
    default: return nullptr;
  }
  const qvString name = node.getLocalName();
  // The null test comes first, so an element without a local name falls back to the plain node
  // class.
  const qvString& cls = !name.IsNull() && name.CompareCase(Kivo::logTag()) == 0 ? Kivo::logTag() : Kivo::nodeTag();
  return new KivoTestNodeImpl(parent, node, model, cls);
}

}  // namespace

KivoLogTestSchema::KivoLogTestSchema() {
  // Both tables hold nothing but their null terminator, which is how the class comes to have no
  // relations or attributes.
  static const KivoChildReln* const relations[] = {nullptr};
  static const qvString* const attributes[] = {nullptr};
  static const KivoNodeSchema log(attributes, relations);
  initSchema();
  addClass(Kivo::logTag(), log);
}

const KivoLogTestSchema& KivoLogTestSchema::instance() {
  // Built complete under the schema mutex before anyone can read it.
  static const KivoLogTestSchema* registry = [] {
    // Held only while the one instance is built; later calls skip the lambda. The registry is
    // never deleted, so references to it stay valid until the process ends.
    qvAcquireMutex hold(getKivoSchemaMutex());
    return new KivoLogTestSchema();
  }();
  return *registry;
}

void KivoLogTestModelImpl::loadNode(KivoNodeImpl* parent, qvDomNode& node, const qvString&) {
  loadSubtree(parent, node, makeLogTestNode);
}

KivoModel KivoLoadLogTestModel(const std::string& xml) {
  qvFixedMemoryStreamFile input(xml.data(), static_cast<uint32_t>(xml.size()));
  return KivoLoadLogTestModel(qvDomDocument::load(input, 0));
}

KivoModel KivoLoadLogTestModel(const qvDomDocument& document) {
  Kivo::init();
  qvDomDocument doc(document);
  KivoModel model(new KivoLogTestModelImpl(doc));
  model.getImpl()->loadChildren(doc, qvString());
  return model;
}
