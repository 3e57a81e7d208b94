// Prototypes. A node may take the properties it does not specify itself from another node of
// its class, found by its "id" and usually kept inside a "proto" element. The node names it
// with "use" ("#" and the id) and says how with "useType": "byRef" keeps a link and answers
// property questions through it; "byVal" copies the prototype's attributes and children
// into the node once. "id", "use", "useType" and "memberOf" always describe the node
// itself and are never taken from a prototype.
//
// Cycles: a node whose by-reference "use" references lead back to it, and a link whose
// chain would lead back to the node or to a prototype that holds the node, are refused and
// reported like a bad "use" (29217), so every chain ends and no lookup loops. Nodes made while copying or linking prototypes count against a limit
// per model (29201), so a small file cannot expand without bound.
#pragma once

#include <cstdint>

#include "lib/core/objlist.h"
#include "lib/core/qvstring.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivonode.h"
#include "lib/forms/kivonodelist.h"

class KivoProtoableNode;

class KivoProtoableNodeImpl : public KivoNodeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7068;

  KivoProtoableNodeImpl(KivoNodeImpl* parent, const qvDomNode& node, KivoModelImpl* model);
  ~KivoProtoableNodeImpl() override;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoNodeImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  int isPropertySpecified(const qvString& name, int inherit, unsigned index) override;
  KivoProperty getProperty(const qvString& name, unsigned index) override;
  // Setting "use" or "useType" drops what came from prototypes and resolves again.
  void setProperty(const KivoProperty& property, const qvString& name) override;
  KivoNode getOneOfChild() override;
  // 1 when done; 0 when the by-value prototype must be resolved first.
  virtual int performResolveProtos();
  virtual void addByRefProto(KivoProtoableNode proto, int deep);

  int hasByRefProto() const;
  KivoProtoableNode getByRefProto() const;
  int isByValProtoResolved() const { return byValResolved_; }

  // The most nodes that copying and linking prototypes may make in one model.
  static uint64_t getProtoNodeLimit();
  static void setProtoNodeLimit(uint64_t limit);

 protected:
  // Whether the name is one of the four attributes a prototype never answers.
  static int isOwnAttribute(const qvString& name);

 private:
  void clearProtos();
  int resolveByValProtos(KivoProtoableNode proto);
  // The "use" text when the node has one, else a null text.
  qvString useText();
  // The attribute names of the node's schema; none for the plain class.
  const qvString* const* schemaAttributes() const;
  // Whether the by-reference "use" references from `proto` on lead back to this node.
  int declaredChainReaches(const KivoNode& proto);
  // Whether linking `proto` would close a cycle through this node.
  int linkWouldLoop(KivoProtoableNodeImpl* proto);
  // Counts `count` more prototype-made nodes in the model; 29201 past the limit.
  void countProtoNodes(uint64_t count);

  qvObjWrap byRef_;
  int32_t byValResolved_ = 0;
};

class KivoProtoableNode : public KivoNode {
 public:
  KivoProtoableNode() = default;
  KivoProtoableNode(const KivoProtoableNode&) = default;
  KivoProtoableNode& operator=(const KivoProtoableNode&) = default;
  // A null wrapper gives the null node; anything but a prototype-using node raises 16985.
  explicit KivoProtoableNode(const qvObjWrap& object);
  ~KivoProtoableNode() override = default;

  KivoObject getInstance(KivoModelImpl* model, qvDomNode& node) override;

  int performResolveProtos() const { return protoImpl()->performResolveProtos(); }
  void addByRefProto(const KivoProtoableNode& proto, int deep) const { protoImpl()->addByRefProto(proto, deep); }
  int hasByRefProto() const { return protoImpl()->hasByRefProto(); }
  KivoProtoableNode getByRefProto() const { return protoImpl()->getByRefProto(); }
  int isByValProtoResolved() const { return protoImpl()->isByValProtoResolved(); }

  KivoProtoableNodeImpl* protoImpl() const { return static_cast<KivoProtoableNodeImpl*>(nodeImpl()); }

 protected:
  explicit KivoProtoableNode(KivoProtoableNodeImpl* impl) : KivoNode(impl) {}
};

// The node of a "proto" element: an ordinary node that holds prototypes.
class KivoProtoImpl : public KivoNodeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7085;

  KivoProtoImpl(KivoNodeImpl* parent, const qvDomNode& node, KivoModelImpl* model)
      : KivoNodeImpl(parent, node, model) {}

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoNodeImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  const qvString& getClassName() const override;
  // The prototype-capable children, in order.
  qvObjArrayList getProtos() override;
};

class KivoProto : public KivoNode {
 public:
  KivoProto() = default;
  KivoProto(const KivoProto&) = default;
  KivoProto& operator=(const KivoProto&) = default;
  // A null wrapper gives the null node; anything but a proto node raises 16985.
  explicit KivoProto(const qvObjWrap& object);
  ~KivoProto() override = default;

  // A new proto node without parent for that element.
  KivoObject getInstance(KivoModelImpl* model, qvDomNode& node) override;
};

// Finds the users of prototypes of one use type, or the one prototype of a class and id.
class KivoProtoFilter : public KivoNodeListFilter {
 public:
  // The one node of that class and id, kept only when it lies inside a "proto" element.
  KivoProtoFilter(const qvString& className, const qvString& id);
  // Every node that uses a prototype with that use type.
  explicit KivoProtoFilter(const KivoUseTypeEnum& useType);
  KivoProtoFilter(const KivoProtoFilter&) = default;
  KivoProtoFilter& operator=(const KivoProtoFilter&) = default;
  virtual ~KivoProtoFilter() = default;

  int accept(KivoNode& node) const override;
  int checkChildren(KivoNode& node) const override;
  int checkFinished() const override;
  void init() override;

 private:
  qvString id_;
  qvString className_;
  // Set by accept, which the walk calls through a const filter.
  mutable int32_t found_ = 0;
  KivoUseTypeEnum useType_;
};
