// The test model with prototypes (see proto_test_model.h).
#include "lib/forms/testing/proto_test_model.h"

#include "lib/dom/qvdom.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/text_node.h"

namespace {

// Builds a test model whose nodes can use prototypes, choosing the node class from the DOM node's
// type and local name. Loading goes through loadNode, which hands makeProtoTestNode to the
// inherited loadSubtree; script-style creation goes through createNode, which makes parentless
// nodes by class name. Both rely on the base model's list of core classes, and the schema supplies
// the class and defaults that the core registry lacks. Name tests treat a null text as no match.
int isNamed(const qvString& text, const qvString& name) { return !text.IsNull() && text.CompareCase(name) == 0; }

KivoNodeImpl* makeProtoTestNode(KivoModelImpl* model, KivoNodeImpl* parent, const qvDomNode& node) {
  switch (node.getNodeType()) {
    case qvDomNode::TEXT_NODE:
    case qvDomNode::CDATA_SECTION_NODE: return new KivoTextNodeImpl(parent, node, model);
    case qvDomNode::ELEMENT_NODE: break;
    // Comments, processing instructions and other DOM kinds get no forms node.
    default: return nullptr;
  }
  const qvString name = node.getLocalName();
  if (isNamed(name, Kivo::protoTag())) return new KivoProtoImpl(parent, node, model);
  if (isNamed(name, Kivo::richTextNodeTag())) return new KivoRichTextNodeImpl(parent, node, model);
  const qvString* core = KivoTestModelImpl::coreClassNamed(name);
  // The core list also holds the text node's name, but an element of that name is no DOM text, so
  // it drops through to a plain node below.
  if (core && !core->SharesImpl(Kivo::textNodeTag())) return new KivoProtoTestNodeImpl(parent, node, model, *core);
  return new KivoTestNodeImpl(parent, node, model, Kivo::nodeTag());
}

}  // namespace

KivoProtoTestSchema::KivoProtoTestSchema() {
  static const KivoChildReln* const relations[] = {nullptr};
  static const qvString* const attributes[] = {nullptr};
  static const KivoNodeSchema proto(attributes, relations);
  initSchema();
  addClass(Kivo::protoTag(), proto);
  // The core schemas list these without a default; here they read as free texts.
  static const KivoString kNone(qvString::EmptyString());
  for (const qvString* name : {&Kivo::IDTag(), &Kivo::presenceTag(), &Kivo::weightTag(), &Kivo::postureTag(),
                               &Kivo::underlineTag(), &Kivo::underlinePeriodTag(), &Kivo::fileTypeTag()})
    addDefault(*name, kNone);
}

const KivoProtoTestSchema& KivoProtoTestSchema::instance() { return KivoRegistryOnce<KivoProtoTestSchema>(); }

void KivoProtoTestModelImpl::loadNode(KivoNodeImpl* parent, qvDomNode& node, const qvString&) {
  loadSubtree(parent, node, makeProtoTestNode);
}

KivoNode KivoProtoTestModelImpl::createNode(const qvString& className, const qvString& name) {
  // Text and rich text nodes are made first because both names are also in the core list, which
  // would otherwise turn them into prototype-using nodes. The name argument is not used for
  // either.
  if (isNamed(className, Kivo::textNodeTag())) return KivoNode(new KivoTextNodeImpl(nullptr, newTextNode(qvString()), this));
  if (isNamed(className, Kivo::richTextNodeTag()))
    return KivoNode(new KivoRichTextNodeImpl(nullptr, newElement(Kivo::richTextNodeTag()), this));
  const qvString* core = coreClassNamed(className);
  // Class names outside the core list take the base model's path, where a plain node's name
  // becomes its element name.
  if (!core) return KivoTestModelImpl::createNode(className, name);
  KivoNode node(new KivoProtoTestNodeImpl(nullptr, newElement(*core), this, *core));
  if (!name.IsEmpty()) node.setName(name);
  return node;
}
