// Loading a data document into groups and values: transparent elements, the data root,
// white space, the group-or-value decision, attributes as values, records with their
// per-record transformation and flattening, and the load step by step of an incremental
// document (the loader's pending entries, see record_loader.h).
#include <bit>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/dom_text.h"
#include "lib/forms/kivo.h"
#include "lib/forms/node_names.h"
#include "lib/formsvc/data/data_ids.h"
#include "lib/formsvc/data/data_model.h"
#include "lib/formsvc/data/data_ns.h"
#include "lib/formsvc/data/record_loader.h"

namespace {

int isElementNode(const qvDomNode& n) { return !n.isNull() && n.getNodeType() == qvDomNode::ELEMENT_NODE; }

int sameText(const qvString& a, const char16_t* b) { return KivoSameName(a, qvString(b)); }

// The value of an attribute of that local name in an accepted data namespace.
int acceptedAttribute(const qvDomNode& node, const qvString& local, qvString& value) {
  // Asked of every element: one without attributes is not made to build its map.
  if (!node.hasAttributes()) return 0;
  qvDomNamedNodeMap map = node.getAttributes();
  for (unsigned i = 0; i < map.getLength(); ++i) {
    qvDomNode a = map.item(i);
    if (KivoSameName(a.getLocalName(), local) && KivoDataNS::isDataNS(a.getNameSpaceURI())) {
      value = a.getNodeValue();
      return 1;
    }
  }
  return 0;
}

// Removes the blank text between the element children of `node`; text that says
// something keeps all of it.
void dropBlankBetweenElements(qvDomNode& node) { node.removeBlankBetweenElements(KivoIsXmlSpace); }

qvDomDocument loadDocumentOf(const qvDomNode& node) {
  if (node.getNodeType() == qvDomNode::DOCUMENT_NODE) return qvDomDocument(node);
  return node.getOwnerDocument();
}

}  // namespace

// Keeps atRecordDepth's parent for the outermost load running; forgets it at the end.
class KivoDataModelImpl::DepthKeeping {
 public:
  explicit DepthKeeping(KivoDataModelImpl& model) : model_(model) { ++model_.depthKept_; }
  ~DepthKeeping() {
    if (--model_.depthKept_ == 0) model_.depthParent_ = qvDomNode();
  }
  DepthKeeping(const DepthKeeping&) = delete;
  DepthKeeping& operator=(const DepthKeeping&) = delete;

 private:
  KivoDataModelImpl& model_;
};

int KivoDataModelImpl::atRecordDepth(const qvDomNode& node) const {
  // Counted no further than the record depth: the values below a record are deeper.
  const uint32_t depth = window_.windowImpl()->recordDepth();
  qvDomNode parent = node.getParentNode();
  if (parent.isNull()) return depth == 0;
  uint32_t above = 0;  // the parent's ancestors, no more than depth + 1 counted
  if (depthKept_ && depthCounted_ == depth && !depthParent_.isNull() && depthParent_ == parent) {
    above = depthParentAbove_;
  } else {
    for (qvDomNode p = parent.getParentNode(); !p.isNull() && above <= depth; p = p.getParentNode()) ++above;
    if (depthKept_) {
      depthParent_ = parent;
      depthParentAbove_ = above;
      depthCounted_ = depth;
    }
  }
  return above + 1 == depth;
}

void KivoDataModelImpl::aliasDataRoot() { setAliasNode(dataRootGroup()); }

KivoDataGroupImpl* KivoDataModelImpl::implicitDataRoot() {
  KivoDataGroup existing = dataRootGroup();
  if (!existing.isNull()) return existing.groupImpl();
  qvDomElement e = domDocument().createElementNS(KivoDataNS::data(), qvString(u"kivo:data"));
  auto* root = new KivoDataGroupImpl(this, e, this);
  aliasDataRoot();
  return root;
}

void KivoDataModelImpl::loadNode(KivoNodeImpl* parent, qvDomNode& node, const qvString& name) {
  if (!parent) QvExThrow(KivoDataMsg::kNotSupported);
  if (nesting_ >= kMaxDepth) {
    qvString limit;
    limit.Number(kMaxDepth);
    throw qvExFull(qvFormatPos(KivoDataMsg::kTooDeep, limit));
  }
  KivoDataRecordLoader* loader = loader_.get();
  struct Step {
    KivoDataModelImpl* model;
    KivoDataRecordLoader* loader;
    ~Step() {
      --model->nesting_;
      if (!loader) return;
      --loader->nesting;
      if (loader->nesting > 0 && !loader->complete && !loader->stack.empty()) loader->stack.pop_back();
    }
  } step{this, loader};
  ++nesting_;
  if (loader) {
    ++loader->nesting;
    loader->stack.push_back({parent, node});
  }
  loadOne(parent, node, name);
}

void KivoDataModelImpl::loadTransparent(KivoNodeImpl* parent, qvDomNode& node, const qvString& name) {
  KivoDataRecordLoader* loader = loader_.get();
  for (qvDomNode c = node.getFirstChild(); !c.isNull();) {
    qvDomNode next = c.getNextSibling();
    if (!KivoIsTextNode(c)) {
      if (loader && loader->complete) {
        if (parent == this) aliasDataRoot();
        return;
      }
      loadNode(parent, c, name);
    }
    c = next;
  }
  if (loader && atRecordDepth(node)) loader->complete = 1;
}

void KivoDataModelImpl::loadOne(KivoNodeImpl* parent, qvDomNode& node, const qvString& name) {
  const auto type = node.getNodeType();
  const qvString uri = node.getNameSpaceURI();
  if (type == qvDomNode::ATTRIBUTE_NODE || type == qvDomNode::TEXT_NODE || type == qvDomNode::CDATA_SECTION_NODE) {
    if (type == qvDomNode::ATTRIBUTE_NODE && isExcludedNS(uri)) return;
    new KivoDataValueImpl(parent, node, this);
    return;
  }
  if (type != qvDomNode::ELEMENT_NODE) return;
  const int accepted = isCompatibleNS(uri);
  // The local name decides only in a data namespace and right below the model.
  const qvString local = accepted || parent == this ? node.getLocalName() : qvString();
  if (isExcludedNS(uri) || (accepted && sameText(local, u"DataGroup"))) {
    loadTransparent(parent, node, name);
    return;
  }
  if (parent == this && accepted && sameText(local, u"datasets")) {
    setDomPeer(node);
    loadTransparent(parent, node, name);
    if (dataRootGroup().isNull()) implicitDataRoot();
    return;
  }
  int isDataRoot = 0;
  if (parent == this) {
    const int named = sameText(local, u"data") || sameText(local, u"Data");
    if (getDomPeer().getParentNode().isNull() && !(named && accepted)) {
      KivoDataGroupImpl* root = implicitDataRoot();
      loadNode(root, node, name);
      aliasDataRoot();
      return;
    }
    isDataRoot = accepted && sameText(local, u"Data");
  }
  qvString dataNode, contentType;
  const int hasAttributes = node.hasAttributes();
  const int hasDataNode = hasAttributes && acceptedAttribute(node, Kivo::dataNode(), dataNode);
  if (hasAttributes) acceptedAttribute(node, Kivo::contentTypeTag(), contentType);
  int rich = KivoSameName(contentType, Kivo::textHtmlTag());
  const int parentIsValue = parent->IsDerivedFrom(KivoDataValueImpl::kTypeId);
  const int parentIsGroup = parent == this || parent->IsDerivedFrom(KivoDataGroupImpl::kTypeId);
  // Most elements of a data file hold one text node and nothing else: there is no blank
  // text between elements to drop then, and the text is what it holds.
  qvDomNode singleText = node.getFirstChild();
  if (singleText.isNull() || !KivoIsTextNode(singleText) || !singleText.getNextSibling().isNull())
    singleText = qvDomNode();
  if (singleText.isNull() && parentIsGroup && (!hasDataNode || KivoSameName(dataNode, Kivo::dataGroup())))
    dropBlankBetweenElements(node);

  enum { kUndecided, kValue, kGroup } decided = kUndecided;
  if (!parentIsValue) {
    if (hasDataNode && KivoSameName(dataNode, Kivo::dataValue())) decided = kValue;
    else if (hasDataNode && KivoSameName(dataNode, Kivo::dataGroup())) decided = kGroup;
    else if (rich) decided = kValue;
  }
  int hasText = singleText.isNull() ? 0 : 1;
  if (!hasText) {
    // Whether a text follows, and the first element when it comes before any text: a
    // group's elements are passed over without a handle on each.
    constexpr unsigned kTexts =
        qvDomNode::KindBit(qvDomNode::TEXT_NODE) | qvDomNode::KindBit(qvDomNode::CDATA_SECTION_NODE);
    const qvDomNode first = node.firstChildOfKind(kTexts | qvDomNode::KindBit(qvDomNode::ELEMENT_NODE));
    if (!first.isNull() && KivoIsTextNode(first)) {
      hasText = 1;
    } else if (!first.isNull()) {
      if (decided == kUndecided && KivoSameName(first.getNameSpaceURI(), Kivo::xhtmlNS())) {
        decided = kValue;
        rich = 1;
      }
      hasText = !first.nextSiblingOfKind(kTexts).isNull();
    }
  }
  int group = 0;
  if (parentIsValue) group = 0;
  else if (decided != kUndecided) group = decided == kGroup;
  else if (!hasText) group = node.hasChildNodes();

  KivoNodeImpl* made = nullptr;
  if (!group) {
    made = new KivoDataValueImpl(parent, node, this);
  } else {
    auto* g = new KivoDataGroupImpl(parent, node, this);
    if (isDataRoot) g->setNameOverride(Kivo::data());
    made = g;
    KivoDataWindowImpl* window = window_.windowImpl();
    if (atRecordDepth(node) && (recordName_.IsNull() || KivoSameName(g->getName(), recordName_))) {
      KivoDataRecordLoader* loader = loader_.get();
      if (loader && loader->hasStylesheet()) {
        qvDomElement record(static_cast<const qvObjWrap&>(node));
        qvDomElement changed = loader->transform(record);
        g->setDomPeer(changed);
        qvDomNode domParent = node.getParentNode();
        if (!domParent.isNull()) domParent.replaceChild(changed, node);
        if (!loader->stack.empty()) loader->stack.back().node = changed;
        node = changed;
        if (!window->isRecordGroup(KivoDataGroup(g))) QvExThrow(KivoDataMsg::kNotARecord);
      }
      if (flatten_) flattenRecord(node);
      depthParent_ = qvDomNode();  // the record's tree may have changed shape
      window->appendRecord(KivoDataGroup(g));
      // What the list would grow to for that many (its size doubles from a power of two).
      // Only a load record by record does so: it holds a few records at a time, where a
      // whole document would keep a long list for every short record after a long one.
      if (loader_ && recordChildren_ != 0) g->childNodes().ensureCapacity(std::bit_ceil(recordChildren_));
      loadNewNode(made, parent, node, name, rich, nullptr);
      recordChildren_ = g->childNodes().size();
      return;
    }
  }
  loadNewNode(made, parent, node, name, rich, singleText.isNull() || group ? nullptr : &singleText);
}

void KivoDataModelImpl::loadNewNode(KivoNodeImpl* made, KivoNodeImpl* parent, qvDomNode& node, const qvString& name,
                                    int rich, const qvDomNode* singleText) {
  KivoDataRecordLoader* loader = loader_.get();
  if (attributeMode_ == 1 && node.hasAttributes()) {
    qvDomNamedNodeMap map = node.getAttributes();
    std::vector<qvDomNode> attrs;
    for (unsigned i = 0; i < map.getLength(); ++i) attrs.push_back(map.item(i));
    for (qvDomNode& a : attrs) {
      const qvString prefix = a.getPrefix();
      if (sameText(prefix, u"xmlns")) continue;
      if (prefix.IsEmpty() && sameText(a.getNodeName(), u"xmlns")) continue;
      if (isCompatibleNS(a.getNameSpaceURI())) continue;
      loadNode(made, a, name);
    }
  }
  const int isValue = made->IsDerivedFrom(KivoDataValueImpl::kTypeId);
  if (isValue && singleText) {
    static_cast<KivoDataValueImpl*>(made)->singleTextChild(*singleText);
    if (parent == this) aliasDataRoot();
    if (loader && atRecordDepth(node)) loader->complete = 1;
    return;
  }
  qvDomNode first = node.getFirstChild();
  if (isValue && !first.isNull() && first.getNextSibling().isNull() && KivoIsTextNode(first)) {
    static_cast<KivoDataValueImpl*>(made)->singleTextChild(first);
  } else if (!rich) {
    int8_t childrenAtRecordDepth = -1;  // not asked yet: the same for every child
    for (qvDomNode c = first; !c.isNull();) {
      qvDomNode next = c.getNextSibling();
      if (isElementNode(c) || KivoIsTextNode(c)) {
        if (!isValue && loadPlainValue(made, c, childrenAtRecordDepth)) {
          c = next;
          continue;
        }
        loadNode(made, c, name);
        if (loader && loader->complete) {
          if (parent == this) aliasDataRoot();
          return;
        }
      }
      c = next;
    }
  }
  if (parent == this) aliasDataRoot();
  if (loader && atRecordDepth(node)) loader->complete = 1;
}

int KivoDataModelImpl::loadPlainValue(KivoNodeImpl* group, const qvDomNode& node, int8_t& atDepth) {
  // What loadNode decides for such an element, without the steps that cannot apply to it:
  // no attribute names a node kind or a content type, no namespace of the data makes its
  // local name count or passes it over, and its one text makes it a value. Every other
  // element (and one at the record depth, which completes a record) goes the whole way.
  if (nesting_ >= kMaxDepth || node.getNodeType() != qvDomNode::ELEMENT_NODE || node.hasAttributes()) return 0;
  qvDomNode text = node.getFirstChild();
  if (text.isNull() || !KivoIsTextNode(text) || !text.getNextSibling().isNull()) return 0;
  const qvString uri = node.getNameSpaceURI();
  if (isCompatibleNS(uri) || isExcludedNS(uri)) return 0;
  if (loader_) {
    if (atDepth < 0) atDepth = static_cast<int8_t>(atRecordDepth(node));
    if (atDepth) return 0;
  }
  auto* value = new KivoDataValueImpl(group, node, this);
  value->singleTextChild(text);
  return 1;
}

void KivoDataModelImpl::flattenRecord(qvDomNode& record) {
  // Each frame walks the children an element had before flattening began; an element with
  // element children is left (and removed) once its children have been placed.
  struct Frame {
    std::vector<qvDomNode> kids;
    size_t next = 0;
    qvDomNode owner;
  };
  auto childrenOf = [](const qvDomNode& n) {
    std::vector<qvDomNode> v;
    for (qvDomNode c = n.getFirstChild(); !c.isNull(); c = c.getNextSibling()) v.push_back(c);
    return v;
  };
  std::vector<Frame> work;
  work.push_back({childrenOf(record), 0, qvDomNode()});
  while (!work.empty()) {
    Frame& f = work.back();
    if (f.next == f.kids.size()) {
      qvDomNode owner = f.owner;
      work.pop_back();
      if (!owner.isNull() && !owner.getParentNode().isNull()) owner.getParentNode().removeChild(owner);
      continue;
    }
    qvDomNode c = f.kids[f.next++];
    if (!isElementNode(c)) continue;
    int hasElement = 0;
    for (qvDomNode k = c.getFirstChild(); !k.isNull(); k = k.getNextSibling())
      if (isElementNode(k)) hasElement = 1;
    if (hasElement) work.push_back({childrenOf(c), 0, c});
    else record.appendChild(c);
  }
}

qvDomNode KivoDataModelImpl::resolveStartNode(const qvDomNode& top) const {
  qvDomDocument doc = loadDocumentOf(top);
  auto readMore = [&doc]() { return doc.isIncrementalLoad() && !doc.loadToNextElement(nullptr).isNull(); };
  qvDomNode at;
  const qvString& path = startNode_;
  uint32_t pos = 0;
  int sections = 0;
  while (pos <= path.Length()) {
    uint32_t end = pos;
    while (end < path.Length() && path[end] != u'.') ++end;
    qvString section = path.Substring(pos, end - pos);
    pos = end + 1;
    if (section.IsEmpty()) continue;
    uint64_t index = 1;
    uint32_t open = 0;
    if (section.CharInString(u'[', open, 0)) {
      if (section.LastChar() != u']' || open + 2 >= section.Length()) QvExThrow(KivoDataMsg::kPathSyntax);
      index = 0;
      for (uint32_t i = open + 1; i + 1 < section.Length(); ++i) {
        const char16_t ch = section[i];
        if (ch < u'0' || ch > u'9') QvExThrow(KivoDataMsg::kPathSyntax);
        index = index * 10 + static_cast<uint64_t>(ch - u'0');
        if (index > INT32_MAX) QvExThrow(KivoDataMsg::kPathSyntax);
      }
      section = section.Substring(0, open);
    }
    if (!sections++) {
      qvDomNode element = doc.getDocumentElement();
      if (index != 1 || element.isNull() || !KivoSameName(element.getNodeName(), section))
        QvExThrow(KivoDataMsg::kNoStartNode);
      at = element;
      continue;
    }
    qvDomNode found;
    for (;;) {
      uint64_t seen = 0;
      for (qvDomNode c = at.getFirstChild(); !c.isNull(); c = c.getNextSibling())
        if (KivoSameName(c.getNodeName(), section) && ++seen == index) {
          found = c;
          break;
        }
      if (!found.isNull() || !readMore()) break;
    }
    if (found.isNull()) QvExThrow(KivoDataMsg::kNoStartNode);
    at = found;
  }
  if (!sections) QvExThrow(KivoDataMsg::kNoStartNode);
  return at;
}

namespace {

// Descends through data and excluded elements to the first element of the merge data.
qvDomNode findDataRootElement(KivoDataModelImpl& model, const qvDomNode& node) {
  auto passable = [&model](const qvDomNode& n) {
    const qvString uri = n.getNameSpaceURI();
    return model.isCompatibleNS(uri) || model.isExcludedNS(uri);
  };
  if (!passable(node)) return node;
  qvDomDocument doc = loadDocumentOf(node);
  std::vector<qvDomNode> work{node};
  while (!work.empty()) {
    qvDomNode n = work.back();
    work.pop_back();
    if (n != node && !passable(n)) return n;
    auto firstElement = [&n]() {
      for (qvDomNode c = n.getFirstChild(); !c.isNull(); c = c.getNextSibling())
        if (isElementNode(c)) return 1;
      return 0;
    };
    // Parsed so far only up to here: one more element may be this one's first child.
    if (!firstElement() && doc.isIncrementalLoad()) doc.loadToNextElement(nullptr);
    std::vector<qvDomNode> kids;
    for (qvDomNode c = n.getFirstChild(); !c.isNull(); c = c.getNextSibling())
      if (isElementNode(c)) kids.push_back(c);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) work.push_back(*it);
  }
  return node;
}

}  // namespace

void KivoDataModelImpl::loadChildren(qvDomNode& given, const qvString& name) {
  DepthKeeping keeping(*this);
  qvDomNode node = given;
  if (node.getNodeType() == qvDomNode::DOCUMENT_NODE) {
    qvDomDocument doc(node);
    if (doc.getDocumentElement().isNull() && doc.isIncrementalLoad()) doc.loadToNextElement(nullptr);
    node = doc.getDocumentElement();
    if (node.isNull()) QvExThrow(KivoDataMsg::kNotSupported);
  }
  if (!startNode_.IsNull()) {
    node = resolveStartNode(node);
    for (qvDomNode c = node.getFirstChild(); !c.isNull(); c = c.getNextSibling())
      if (KivoIsTextNode(c) && !KivoIsXmlSpace(c.getNodeValue())) QvExThrow(KivoDataMsg::kTextAtStartNode);
  }
  saveFormat_ = sameText(node.getNodeName(), u"qvkpf:KPF") ? 1 : 0;
  const qvDomNode dataRoot = findDataRootElement(*this, node);
  const int incremental = loadDocumentOf(node).isIncrementalLoad();
  uint32_t before = before_, after = after_;
  if (!windowSet_) before = after = incremental ? 0 : KivoDataWindowImpl::kNoLimit;
  KivoDataWindowImpl* window = window_.windowImpl();
  window->setup(this, dataRoot, recordLevel_, recordName_, before, after);
  if (incremental) {
    loader_ = std::make_unique<KivoDataRecordLoader>(this, node, name);
    loader_->depth = window->recordDepth();
    loader_->openTransformation();
    loader_->readToRecordDepth();
  } else {
    loadNode(this, node, name);
  }
  window->finish();
}

int KivoDataModelImpl::loadNextRecord() {
  KivoDataRecordLoader* loader = loader_.get();
  if (!loader) return 0;
  DepthKeeping keeping(*this);
  loader->readToRecordDepth();
  loader->complete = 0;
  if (loader->stack.empty()) return 0;
  KivoDataRecordLoader::Entry entry = loader->stack.back();
  loader->stack.pop_back();
  loadNode(entry.parent, entry.node, loader->name);
  // The next entry: the next element or other node after the deepest pending one.
  while (!loader->stack.empty()) {
    KivoDataRecordLoader::Entry top = loader->stack.back();
    loader->stack.pop_back();
    if (top.node == loader->root) continue;
    qvDomNode next = top.node.getNextSibling();
    // Blank text between the children of a group goes as it would have in a whole load;
    // kept, it would pile up over a file of any size.
    const int inGroup = top.parent == this || top.parent->IsDerivedFrom(KivoDataGroupImpl::kTypeId);
    while (!next.isNull() && KivoIsTextNode(next)) {
      qvDomNode after = next.getNextSibling();
      if (inGroup && KivoIsXmlSpace(next.getNodeValue()) && !next.getParentNode().isNull())
        next.getParentNode().removeChild(next);
      next = after;
    }
    if (!next.isNull()) {
      loader->stack.push_back({top.parent, next});
      break;
    }
  }
  if (loader->stack.empty() && dataRootGroup().isNull()) implicitDataRoot();
  return 1;
}
