// Models: a model is the forms tree over one top-level element of a forms document (the
// data model, the configuration model, ...), itself the root node of that tree. The base
// gives every model its identity (class name, name, short cut such as "$data"), the
// generic loading of a node tree from the DOM, prototype resolution after a load, option
// routing to the factories, an alias node, an error list, DOM creation helpers and a
// listener registry with queued, never nested, event dispatch.
//
// Listeners are keyed on the full-width identity of the node they listen to; scope 0
// hears events from the node itself, 1 also from its children, 2 from its whole subtree.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/storage.h"
#include "lib/forms/kivonode.h"
#include "lib/forms/kivonodelist.h"

class KivoEventListener;
class KivoModelEvent;
class KivoModelFactory;
class KivoSchema;
class qvMessenger;

class KivoModelImpl : public KivoNodeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7067;

  KivoModelImpl(KivoNodeImpl* parent, const qvDomNode& node, const qvString& className, const qvString& name,
                const qvString& shortCut);
  KivoModelImpl(KivoNodeImpl* parent, const qvDomNode& node, const qvString& className, const qvString& name,
                const qvString& shortCut, const qvMessenger& messenger);
  ~KivoModelImpl() override;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoNodeImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  KivoArg getScriptProperty(const qvString& name) override;
  void setScriptProperty(const qvString& name, const KivoArg& value) override;
  KivoArg invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count) override;
  const qvString& getClassName() const override { return className_; }
  // The stored name, else the node's own.
  qvString getName() override;
  void setName(const qvString& name) override;

  // Builds the forms nodes of a DOM subtree under `parent` (iteratively: a deep document
  // is a clear error, never a stack overflow).
  virtual void loadNode(KivoNodeImpl* parent, qvDomNode& node, const qvString& generator);
  // Loads every element, text and CDATA child of the model's own element.
  virtual void loadChildren(qvDomNode& node, const qvString& generator);
  virtual void add(qvDomNode& node, const qvString& generator);
  virtual void preSave() {}
  virtual void postSave() {}
  virtual KivoNode createNode(const qvString& className, const qvString& name);
  virtual KivoStringList getClassNames();
  virtual qvString getNS();
  virtual int isCompatibleNS(const qvString& uri) const;
  virtual const KivoSchema& getSchema() const;
  virtual const qvString& getDefaultLeafClassName(int isLast, const qvString& name) const;
  virtual void postEvent(KivoModelEvent& event);
  virtual qvStorage<KivoModelFactory>& factories();

  const qvString& shortCutName() const { return shortCut_; }
  void setRootModel(KivoModelImpl* root) { rootModel_ = root; }
  KivoModel getRootModel() const;
  void setAliasNode(const KivoNode& node);
  KivoNode getAliasNode() const;
  const qvStorage<qvExFull>& getErrorList() const { return errors_; }
  void clearErrorList() { errors_.Free(); }
  void addErrorList(const qvExFull& error) { errors_.Append(error); }
  void createDOM(qvDomNode& parent);
  // Resolves the prototypes of every node that uses one, by reference first, then by
  // value; a round in which no node resolves ends the loop and reports what is left.
  void resolveProtos();
  // The model's messenger (shared with its factory).
  qvMessenger getMessenger() const;
  // Nodes made so far by copying and linking prototypes in this model, which
  // KivoProtoableNodeImpl checks against its limit.
  uint64_t& protoNodeCount() { return protoNodes_; }

  qvDomElement newElement(const qvString& name);
  qvDomText newTextNode(const qvString& text);
  using KivoNodeImpl::newAttribute;
  qvDomAttr newAttribute(const qvString& name);
  qvDomDocument domDocument() const;

  void addListener(KivoNode& node, KivoEventListener& listener, int scope);
  void removeListener(KivoNode& node, KivoEventListener& listener, int scope);
  void removeListener(KivoNode& node, KivoEventListener& listener);
  void removeAllListeners();
  void notifyListeners(KivoModelEvent& event);
  void setEventDispatch(int on) { dispatch_ = on; }
  int getEventDispatch() const { return dispatch_; }

  // The model itself when its short cut is `name`, else the alias node of the first model
  // below it (depth first) whose short cut is `name`, else the null node.
  static KivoNode lookupShortCut(const KivoModelImpl& model, const qvString& name);
  // Routes a prefixed option name to the first factory whose root name is the prefix.
  void setOption(const qvString& name, const qvString& value, int flag);

 protected:
  KivoModelImpl* getRootModelImpl() const { return rootModel_; }
  static KivoNodeImpl* getNodeImpl(const KivoNode& node) { return node.nodeImpl(); }
  // Makes the forms node of one DOM node under a parent (it links itself in), or answers
  // null to skip the DOM node and its subtree.
  using NodeMaker = KivoNodeImpl* (*)(KivoModelImpl* model, KivoNodeImpl* parent, const qvDomNode& node);
  // The generic load of a DOM subtree with its white-space rule, walked with a stack of its
  // own; `make` builds each node.
  void loadSubtree(KivoNodeImpl* parent, qvDomNode& node, NodeMaker make);

 private:
  using ListenerList = std::vector<KivoEventListener*>;
  using Registry = std::map<intptr_t, ListenerList>;

  void init(const qvString& name);
  Registry* registry(int scope);
  void notifyList(const Registry& registry, intptr_t key, const KivoModelEvent& event);

  qvString className_;
  qvString shortCut_;
  qvString name_;
  Registry listeners_[3];
  qvStorage<qvObjWrap> queue_{4};
  int32_t dispatch_ = 1;
  int32_t dispatching_ = 0;
  qvStorage<qvExFull> errors_{4};
  KivoNode alias_;
  qvObjWrap messenger_;
  KivoModelImpl* rootModel_ = nullptr;
  uint64_t protoNodes_ = 0;
};

class KivoModel : public KivoNode {
 public:
  KivoModel() = default;
  KivoModel(const KivoModel&) = default;
  KivoModel& operator=(const KivoModel&) = default;
  // A null wrapper gives the null model; anything but a model raises 16985.
  explicit KivoModel(const qvObjWrap& object);
  explicit KivoModel(KivoModelImpl* impl) : KivoNode(impl) {}
  ~KivoModel() override = default;

  KivoNode createNode(const qvString& className, const qvString& name) const {
    return modelImpl()->createNode(className, name);
  }
  KivoStringList getClassNames() const { return modelImpl()->getClassNames(); }
  qvString getNS() const { return modelImpl()->getNS(); }
  int isCompatibleNS(const qvString& uri) const { return modelImpl()->isCompatibleNS(uri); }
  const qvStorage<qvExFull>& getErrorList() const { return modelImpl()->getErrorList(); }
  void clearErrorList() const { modelImpl()->clearErrorList(); }
  KivoNode getAliasNode() const { return modelImpl()->getAliasNode(); }
  void setAliasNode(const KivoNode& node) const { modelImpl()->setAliasNode(node); }
  KivoModelImpl* getImpl() const { return modelImpl(); }
  void postEvent(KivoModelEvent& event) const { modelImpl()->postEvent(event); }

  // See KivoModelImpl::lookupShortCut.
  static KivoNode lookupShortCut(const KivoModel& model, const qvString& name) {
    return KivoModelImpl::lookupShortCut(*model.modelImpl(), name);
  }

 protected:
  friend class KivoNodeImpl;
  friend class KivoNode;
  KivoModelImpl* modelImpl() const { return static_cast<KivoModelImpl*>(nodeImpl()); }
};
