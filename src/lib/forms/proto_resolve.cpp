// Resolving prototypes: linking by reference, copying by value, and undoing both.
//
// Each operation works through a list of (node, prototype) pairs instead of recursing into
// children, so a deep prototype costs no stack. Every link is checked before it is made: a
// chain of by-reference prototypes that would lead back to the node or to one of its
// ancestors is refused (29217 through foundBadAttribute("use", ...)), so chains always end
// and no node is kept alive by a link from below. Nodes made by linking and copying count
// against a limit per model (29201), checked before a copy is made.
#include <atomic>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lib/core/name_epoch.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivoschema.h"
#include "lib/forms/proto.h"
#include "lib/forms/som_proto_ids.h"

namespace {

// Far above what a real file needs, low enough that a few hundred bytes cannot make a
// machine's worth of nodes.
std::atomic<uint64_t> gProtoNodeLimit{250000};

// The prototypes whose by-value copies this thread is making: a copy whose own "use"
// names one of them again would copy itself for ever (each copy of the prototype holds
// the node that uses it), so such a reference is a cycle and resolves to nothing.
thread_local std::vector<const void*> gByValExpanding;

class ByValExpansion {
 public:
  explicit ByValExpansion(const void* proto) { gByValExpanding.push_back(proto); }
  ~ByValExpansion() { gByValExpanding.pop_back(); }
  ByValExpansion(const ByValExpansion&) = delete;
  ByValExpansion& operator=(const ByValExpansion&) = delete;
  static bool Active(const void* proto) {
    for (const void* p : gByValExpanding)
      if (p == proto) return true;
    return false;
  }
};

int protoIsClass(const qvString& className, const qvString& name) {
  return !className.IsNull() && !name.IsNull() && className.CompareCase(name) == 0;
}

int protoIsProtoElement(const KivoNode& node) { return protoIsClass(node.getClassName(), Kivo::protoTag()); }

int protoCanUse(const KivoNode& node) { return !node.isNull() && node.IsDerivedFrom(KivoProtoableNodeImpl::kTypeId); }

// The "use" text of any node that has one as an attribute, else a null text.
qvString protoUseTextOf(const KivoNode& node) {
  qvString text;
  text.SetNull(1);
  KivoNodeImpl* impl = node.nodeImpl();
  if (impl->isValidAttr(Kivo::useTag()) && impl->isPropertySpecified(Kivo::useTag(), 1, 1))
    text = impl->getProperty(Kivo::useTag(), 1).toString();
  return text;
}

// The id of a prototype child; a text node has none.
qvString protoIdOf(const KivoNode& node) {
  KivoNodeImpl* impl = node.nodeImpl();
  if (protoIsClass(node.getClassName(), Kivo::textNodeTag()) || !impl->isValidAttr(Kivo::IDTag())) return qvString();
  return impl->getID();
}

// Whether one of the first `count` children stands for the prototype child of that id: its
// "use" text after the first character is the id.
int protoStandsFor(const qvObjArrayList& children, uint32_t count, const qvString& id) {
  for (uint32_t j = 0; j < count && j < children.size(); ++j) {
    const qvString use = protoUseTextOf(KivoNode(children.get(j)));
    if (use.Length() && protoIsClass(use.Substring(1, UINT32_MAX), id)) return 1;
  }
  return 0;
}

// The position of a child among its parent's children of the same class, from 1.
unsigned protoClassIndex(const qvObjArrayList& siblings, const KivoNode& child) {
  unsigned index = 0;
  for (uint32_t i = 0; i < siblings.size(); ++i) {
    const KivoNode sibling(siblings.get(i));
    if (protoIsClass(sibling.getClassName(), child.getClassName())) ++index;
    if (sibling == child) break;
  }
  return index;
}

int protoIsRepeatable(KivoNodeImpl* node, const qvString& className) {
  const KivoChildReln* relation = node->getChildReln(className);
  return relation && relation->getMax() == -1;
}

// Nodes in a subtree, counted without recursion.
uint64_t protoSubtreeSize(const KivoNode& root) {
  uint64_t size = 0;
  std::vector<KivoNode> pending{root};
  while (!pending.empty()) {
    const KivoNode node = pending.back();
    pending.pop_back();
    ++size;
    const qvObjArrayList& children = node.nodeImpl()->childNodes();
    for (uint32_t i = 0; i < children.size(); ++i) pending.emplace_back(children.get(i));
  }
  return size;
}

}  // namespace

KivoProtoableNodeImpl::KivoProtoableNodeImpl(KivoNodeImpl* parent, const qvDomNode& node, KivoModelImpl* model)
    : KivoNodeImpl(parent, node, model) {}

KivoProtoableNodeImpl::~KivoProtoableNodeImpl() = default;

int KivoProtoableNodeImpl::hasByRefProto() const { return !byRef_.isNull(); }

KivoProtoableNode KivoProtoableNodeImpl::getByRefProto() const { return KivoProtoableNode(byRef_); }

uint64_t KivoProtoableNodeImpl::getProtoNodeLimit() { return gProtoNodeLimit.load(); }

void KivoProtoableNodeImpl::setProtoNodeLimit(uint64_t limit) { gProtoNodeLimit.store(limit); }

qvString KivoProtoableNodeImpl::useText() { return protoUseTextOf(KivoNode(this)); }

const qvString* const* KivoProtoableNodeImpl::schemaAttributes() const {
  return isPlainNode() ? nullptr : getNodeSchema().getValidAttributes();
}

void KivoProtoableNodeImpl::countProtoNodes(uint64_t count) {
  KivoModelImpl* model = getModelImpl();
  if (!model) return;
  uint64_t& made = model->protoNodeCount();
  const uint64_t limit = getProtoNodeLimit();
  if (count > limit || made > limit - count) {
    qvString limitText;
    limitText.Number(static_cast<double>(limit), 0, 1);
    throw qvExFull(qvFormatPos(KivoMsg::kProtoCopyLimit, limitText) << getClassName());
  }
  made += count;
}

int KivoProtoableNodeImpl::linkWouldLoop(KivoProtoableNodeImpl* proto) {
  std::unordered_set<const KivoNodeImpl*> self;
  for (const KivoNodeImpl* n = this; n; n = n->getParentImpl()) self.insert(n);
  for (const KivoProtoableNodeImpl* p = proto; p; p = p->hasByRefProto() ? p->getByRefProto().protoImpl() : nullptr)
    if (self.count(p)) return 1;
  return 0;
}

int KivoProtoableNodeImpl::declaredChainReaches(const KivoNode& proto) {
  std::unordered_set<const KivoNodeImpl*> seen;
  for (KivoNode p = proto; protoCanUse(p);) {
    KivoProtoableNodeImpl* impl = KivoProtoableNode(p).protoImpl();
    if (impl == this) return 1;
    if (!seen.insert(impl).second) return 0;
    const qvString text = impl->useText();
    if (text.Length() < 2 || text[0] != u'#') return 0;
    try {
      if (!(KivoUseTypeEnum(impl->getProperty(Kivo::useTypeTag(), 1)) == KivoUseTypeEnum::BYREF)) return 0;
    } catch (const qvExFull&) {
      return 0;
    }
    p = impl->findProto(impl->getClassName(), text.Substring(1, UINT32_MAX));
  }
  return 0;
}

// A resolution that fails part-way (the node limit) takes back the children and links it
// had made, so that no half-made copy stays in the model.
int KivoProtoableNodeImpl::performResolveProtos() {
  const qvString text = useText();
  if (text.Length() >= 2 && text[0] == u'#') {
    const KivoNode found = findProto(getClassName(), text.Substring(1, UINT32_MAX));
    if (!found.isNull()) {
      try {
        const KivoUseTypeEnum useType(getProperty(Kivo::useTypeTag(), 1));
        if (useType == KivoUseTypeEnum::BYVAL) {
          if (!ByValExpansion::Active(found.nodeImpl())) {
            ByValExpansion expanding(found.nodeImpl());
            return resolveByValProtos(KivoProtoableNode(found));
          }
        } else if (!declaredChainReaches(found)) {
          // Every node on a cycle of "use" references stays without prototype.
          addByRefProto(KivoProtoableNode(found), 1);
          return 1;
        }
      } catch (const qvExFull&) {
        clearProtos();
        throw;
      }
    }
  }
  foundBadAttribute(Kivo::useTag(), text);
  return 1;
}

void KivoProtoableNodeImpl::addByRefProto(KivoProtoableNode proto, int deep) {
  std::vector<std::pair<KivoProtoableNode, KivoProtoableNode>> pending;
  pending.emplace_back(KivoProtoableNode(qvObjWrap(this)), proto);
  while (!pending.empty()) {
    auto [node, prototype] = pending.back();
    pending.pop_back();
    KivoProtoableNodeImpl* impl = node.protoImpl();
    if (impl->byRef_ == prototype) continue;
    if (!prototype.isNull() && impl->linkWouldLoop(prototype.protoImpl())) {
      impl->foundBadAttribute(Kivo::useTag(), impl->useText());
      continue;
    }
    impl->byRef_ = prototype;
    // A name the node does not give itself comes from its prototype.
    qvNamesChanged();
    if (!deep || prototype.isNull()) continue;

    qvObjArrayList& own = impl->childNodes();
    const uint32_t snapshot = own.size();
    const qvObjArrayList protoChildren = prototype.nodeImpl()->childNodes().clone();
    for (uint32_t i = 0; i < protoChildren.size(); ++i) {
      const KivoNode child(protoChildren.get(i));
      if (protoIsProtoElement(child) || !protoCanUse(child)) continue;
      const qvString& className = child.getClassName();
      if (protoIsRepeatable(impl, className)) {
        const qvString id = protoIdOf(child);
        if (id.Length() && protoStandsFor(own, snapshot, id)) continue;
        KivoModelImpl* model = impl->getModelImpl();
        if (!model) continue;
        impl->countProtoNodes(1);
        KivoNode made = model->createNode(className, qvString::EmptyString());
        if (!protoCanUse(made)) continue;
        node.getNodes().append(made);
        pending.emplace_back(KivoProtoableNode(made), KivoProtoableNode(child));
        continue;
      }
      const unsigned index = protoClassIndex(protoChildren, child);
      if (!impl->isPropertySpecified(className, 0, index)) continue;
      const KivoChildReln* relation = impl->getChildReln(className);
      const KivoNode local = relation && relation->getOccurrence() == Kivo::oneOfChoice
                                 ? impl->getOneOfChild()
                                 : KivoNode(impl->getProperty(className, index));
      if (protoCanUse(local) && protoUseTextOf(local).IsEmpty())
        pending.emplace_back(KivoProtoableNode(local), KivoProtoableNode(child));
    }
  }
}

int KivoProtoableNodeImpl::resolveByValProtos(KivoProtoableNode proto) {
  std::vector<std::pair<KivoProtoableNode, KivoProtoableNode>> pending;
  pending.emplace_back(KivoProtoableNode(qvObjWrap(this)), proto);
  for (int top = 1; !pending.empty(); top = 0) {
    auto [node, prototype] = pending.back();
    pending.pop_back();
    KivoProtoableNodeImpl* impl = node.protoImpl();
    KivoProtoableNodeImpl* p = prototype.protoImpl();
    // A prototype that waits for its own copy: the node waits too; a prototype child that
    // waits is left as it is.
    if (p->isPropertySpecified(Kivo::useTag(), 0, 1) && !p->isByValProtoResolved() &&
        KivoUseTypeEnum(p->getProperty(Kivo::useTypeTag(), 1)) == KivoUseTypeEnum::BYVAL) {
      if (top) return 0;
      continue;
    }

    if (const qvString* const* names = impl->schemaAttributes()) {
      for (; *names; ++names) {
        const qvString& name = **names;
        if (isOwnAttribute(name)) continue;
        if (p->isPropertySpecified(name, 1, 1) && !impl->isPropertySpecified(name, 1, 1)) {
          impl->setProperty(p->getProperty(name, 1), name);
          impl->isTransientAttribute(name, 0);
        }
      }
    }

    const qvObjArrayList protoChildren = p->childNodes().clone();
    qvObjArrayList& own = impl->childNodes();
    const uint32_t before = own.size();
    for (uint32_t i = 0; i < protoChildren.size(); ++i) {
      const KivoNode child(protoChildren.get(i));
      if (protoIsProtoElement(child)) continue;
      const qvString& className = child.getClassName();
      const int repeatable = protoIsRepeatable(impl, className);
      const unsigned index = protoClassIndex(protoChildren, child);
      int present = 0;
      if (repeatable) {
        const qvString id = protoIdOf(child);
        present = id.Length() && protoStandsFor(own, before, id);
      } else if (impl->isPropertySpecified(className, 0, index)) {
        // The node's own child of that class and index takes the prototype child's content.
        unsigned seen = 0;
        for (uint32_t j = 0; j < before && j < own.size(); ++j) {
          const KivoNode mine(own.get(j));
          if (!protoIsClass(mine.getClassName(), className) || ++seen != index) continue;
          present = 1;
          if (protoCanUse(mine) && protoCanUse(child))
            pending.emplace_back(KivoProtoableNode(mine), KivoProtoableNode(child));
          break;
        }
      }
      if (present) continue;
      impl->countProtoNodes(protoSubtreeSize(child));
      KivoNode copy = child.clone(1);
      node.getNodes().append(copy);
      copy.nodeImpl()->isTransient(1);
    }
    impl->byValResolved_ = 1;
    qvNamesChanged();
  }
  return 1;
}

void KivoProtoableNodeImpl::clearProtos() {
  std::vector<KivoProtoableNode> pending{KivoProtoableNode(qvObjWrap(this))};
  while (!pending.empty()) {
    const KivoProtoableNode node = pending.back();
    pending.pop_back();
    KivoProtoableNodeImpl* impl = node.protoImpl();
    KivoNodeList nodes = node.getNodes();
    // The children that linking made for repeatable prototype children go with the link.
    if (impl->hasByRefProto()) {
      impl->byRef_.setNull();
      for (uint32_t i = impl->childNodes().size(); i-- > 0;) {
        const KivoNode child(impl->childNodes().get(i));
        if (!protoCanUse(child)) continue;
        KivoProtoableNodeImpl* c = KivoProtoableNode(child).protoImpl();
        if (!c->hasByRefProto() || c->isPropertySpecified(Kivo::useTag(), 1, 1)) continue;
        nodes.remove(child);
        pending.emplace_back(child);
      }
    }
    for (uint32_t i = impl->childNodes().size(); i-- > 0;) {
      const KivoNode child(impl->childNodes().get(i));
      if (child.nodeImpl()->isTransient()) nodes.remove(child);
    }
    if (const qvString* const* names = impl->schemaAttributes())
      for (; *names; ++names)
        if (impl->isTransientAttribute(**names)) impl->isTransientAttribute(**names, 0);
  }
}
