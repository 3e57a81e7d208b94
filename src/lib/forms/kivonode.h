// Forms nodes: KivoNode (the value handle) and KivoNodeImpl. A node stands for one node of
// an XML document (its DOM peer) and keeps a tree of its own beside the DOM tree: a parent
// pointer (not counted) and an array of counted child handles in document order. The tree
// operations move the DOM nodes with the forms nodes; the DOM reports its changes back to
// the node bound to it (updateFromPeer).
//
// Lifetime: the parent's child array holds the one counted reference that keeps a node
// alive inside a tree; handles, lists and prototype links add their own. The DOM node's
// peer list holds a plain pointer, so binding never keeps a node alive, while the node's
// DOM handle keeps the whole document alive. When the last reference goes, the node and
// its whole subtree stop listening to the DOM, even where handles on children live on.
//
// Default-property nodes: a child made up on demand by getProperty sits in the child array
// with its DOM element detached, so a save does not write it, until the first change the
// DOM reports (or an explicit setProperty) links the element into its parent's element.
#pragma once

#include <cstdint>

#include "lib/core/objlist.h"
#include "lib/core/qvstring.h"
#include "lib/core/small_blocks.h"
#include "lib/core/storage.h"
#include "lib/dom/qvdom_handles.h"
#include "lib/forms/kivoattribute.h"
#include "lib/forms/kivoobject.h"
#include "lib/forms/kivoproperty.h"

class KivoChildReln;
class KivoModel;
class KivoModelEvent;
class KivoModelImpl;
class KivoNode;
class KivoNodeList;
class KivoNodeSchema;
class qvStreamFile;

// A node's identity path: one full-width identity per ancestor, root first, own last.
using KivoNodeID = qvStorage<intptr_t>;

struct KivoLikeIndexes;

class KivoNodeImpl : public KivoObjectImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7084;

  // Binds to `peer` and, when a parent is given, appends itself to the parent's children
  // (no schema check, no DOM change).
  KivoNodeImpl(KivoNodeImpl* parent, const qvDomNode& peer, KivoModelImpl* model);
  KivoNodeImpl(const KivoNodeImpl&) = delete;
  KivoNodeImpl& operator=(const KivoNodeImpl&) = delete;
  ~KivoNodeImpl() override;
  // A model's nodes are made and freed by the hundred thousand when a large document is
  // loaded record by record.
  QV_SMALL_BLOCK_ALLOCATION;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoObjectImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  // Stops the whole subtree listening to the DOM.
  void unreferenced() override;
  void updateFromPeer(qvObjWrap source, qvPeer::eEventType type, const qvString& name, qvObjWrap object) override;
  const qvString& getClassName() const override;

  // The script interface of nodes and the operations it exposes (node_script.cpp).
  KivoArg getScriptProperty(const qvString& name) override;
  void setScriptProperty(const qvString& name, const KivoArg& value) override;
  KivoArg invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count) override;
  // Flag non-zero: the root element's children are loaded below this node, else the root.
  virtual void loadXML(qvStreamFile& stream, int flag);
  void saveXML(qvStreamFile& stream);
  void applyXSL(qvStreamFile& stylesheet, qvStreamFile& output);
  qvString getContext();
  qvString getSOMExpression();
  // Mode 0 set, 1 create (29227 when it exists), 2 create when missing, 3 create a new one.
  KivoNode assignNode(const qvString& expression, const qvString& value, int32_t mode);

  // Properties, names and schema questions (node_properties.cpp, node_schema.cpp).
  virtual qvString getName();
  virtual void setName(const qvString& name);
  virtual void isTransparent(int flag) { transparent_ = flag != 0; }
  virtual int isTransparent() const { return transparent_; }
  // A new node of this class from the owning model, with the specified attributes but
  // "id" and, when deep, clones of the children.
  virtual KivoNode clone(int deep);
  virtual void setDomPeer(const qvDomNode& peer);
  // Enters 29217 in the model's error list; never raises.
  virtual void foundBadAttribute(const qvString& name, const qvString& value) const;
  virtual int isContainer() const { return 0; }
  // The prototype-capable children; none here.
  virtual qvObjArrayList getProtos();
  virtual int isPropertySpecified(const qvString& name, int inherit, unsigned index);
  virtual KivoProperty getProperty(const qvString& name, unsigned index);
  virtual void setProperty(const KivoProperty& property, const qvString& name);
  virtual KivoNode getOneOfChild();
  virtual int isValidChild(const qvString& name);
  virtual int isValidChild(const KivoNode& node);
  virtual int isValidElement(const qvString& name);
  virtual KivoAttribute newAttribute(const qvString& name, const qvString& value);
  virtual KivoAttribute defaultAttribute(const qvString& name);
  virtual KivoNode defaultElement(const qvString& className, unsigned index);
  virtual const KivoNodeSchema& getNodeSchema() const;
  // Tree operations (node_tree.cpp).
  virtual void insertNode(KivoNode& node, const KivoNode& before);
  virtual void appendNode(KivoNode& node, int validate);
  virtual const KivoNodeID& getNodeID();
  virtual int isLikeNode(const KivoNode& node);

  const qvDomNode& getDomPeer() const { return peer_; }
  const qvDomNode& getDomElement() const { return peer_; }
  qvObjArrayList& childNodes() { return children_; }
  KivoNode getParent() const;
  KivoNodeImpl* getParentImpl() const { return parent_; }
  KivoModel getModel() const;
  // The owning model; a model answers itself.
  KivoModelImpl* getModelImpl() const;
  void setModel(KivoModelImpl* model) { model_ = model; }
  // Every node of the subtree that belongs to `from` belongs to `to` from now on.
  void moveToModel(KivoModelImpl* from, KivoModelImpl* to);

  // Child number i counted from 1; 16984 outside.
  KivoNode operator[](unsigned i) const;
  KivoNodeList getNodes();
  void remove();
  int isDefaultProperty() const { return defaultProperty_; }
  void isDefaultProperty(int flag);
  int isTransient() const;
  void isTransient(int flag);
  int isTransientAttribute(const qvString& name) const;
  void isTransientAttribute(const qvString& name, int flag);
  void setMapped(int flag) { mapped_ = flag != 0; }
  int isMapped() const { return mapped_; }

  KivoNode getChildByType(const qvString& className) const;
  KivoNodeList getAll();
  unsigned getIndex();
  KivoNode getSibling(unsigned n, int raise);
  int locateChildNode(const qvString& name, KivoNode& out) const;
  void postEvent(KivoModelEvent& event);
  // The prototype-capable node of that class whose DOM element has the id.
  KivoNode findProto(const qvString& className, const qvString& id) const;

  // Path expressions from this node, without a model (som_parser.cpp, som_create.cpp).
  enum KivoResolveAction : int32_t { kExactlyOne = 0, kFindOrCreate = 1, kCreateLast = 2 };
  KivoNodeList resolveAll(const qvString& expression);
  // No match: the null node; more than one: 29185.
  KivoNode resolve(const qvString& expression);
  KivoNode resolve(const qvString& expression, KivoResolveAction action);

  // Schema questions and properties (node_schema.cpp, node_properties.cpp).
  int isValidAttr(const qvString& name) const;
  const KivoChildReln* getChildReln(const qvString& name) const;
  KivoNode setOneOfChild(const KivoNode& node);
  qvString getID();
  void setID(const qvString& id);

 protected:
  void setParent(KivoNodeImpl* parent) { parent_ = parent; }
  // Clears the model pointer of every node below a model that is going away.
  void forgetModel(KivoModelImpl* model) { moveToModel(model, nullptr); }
  void removeChild(const KivoNode& node);
  KivoNode setChild(const KivoNode& oldChild, const KivoNode& newChild);
  void connectPeerToDocument();
  const qvDomNode& getParentDomPeer() const;
  void invalidateNodeIDs();
  // Drops this node's entry of the identity paths' side table.
  void forgetNodeID();
  qvObjArrayList getChildrenByType(const qvString& name) const;
  int getValidOccurrence(const qvString& name) const;
  // Whether the class is the plain "node", which has no schema of its own.
  int isPlainNode() const;

  qvDomAttr getAttributeNode(const qvString& name) const;
  qvDomAttr updateAttribute(qvDomAttr attr, const qvString& name, const qvString& value);
  void removeAttribute(const qvString& name);
  void writeAttributes(qvString& out);
  static void writeAttribute(qvString& out, const qvString& name, const qvString& value);
  static void writeIndent(long count, qvString& out);

 private:
  friend class KivoNode;
  // Unbinds this node from its DOM node; used before the node is released.
  void unbindPeer();
  // Takes the node out of the DOM peer list of its element and adds it again at the front.
  void rebindAsPeer(KivoNode& node);
  // Makes a node placed below this one part of this node's model.
  void adoptIntoModel(KivoNode& node);
  // The index among its alike siblings of `child`, one of this node's children: read for
  // all the children in one pass and kept while neither the list nor any name changes.
  // 0 when `child` is not in the list.
  unsigned likeIndexOf(const KivoNodeImpl* child);
  void forgetLikeIndexes();
  // Appends the node's DOM peer under this element (append step of appendNode).
  void appendDomPeer(KivoNode& node);

  qvDomNode peer_;
  // Made with the first child, or when a live list of the children is handed out
  // (KivoNodeList::ownedBy): most nodes are leaves and never need one.
  qvObjArrayList children_;
  KivoNodeImpl* parent_ = nullptr;
  KivoModelImpl* model_ = nullptr;
  // Flags of one byte each, side by side: a model holds a node for every element and value
  // of its document.
  int8_t transparent_ = 0;
  int8_t defaultProperty_ = 0;
  int8_t mapped_ = 0;
  // Set when a release walk unbound this node; the walks of later releases below it stop
  // here, so releasing a deep tree is not quadratic.
  int8_t unbound_ = 0;
  // Whether the side table of identity paths holds one for this node (getNodeID): most nodes
  // of a loaded document are never asked for theirs.
  int8_t hasNodeID_ = 0;
  // What likeIndexOf read last; made on the first question (most nodes are never asked).
  KivoLikeIndexes* likeIndexes_ = nullptr;
};

class KivoNode : public KivoObject {
 public:
  KivoNode() = default;
  KivoNode(const KivoNode&) = default;
  KivoNode& operator=(const KivoNode&) = default;
  // A null wrapper gives the null node; anything but a forms node raises 16985.
  explicit KivoNode(const qvObjWrap& object);
  explicit KivoNode(KivoNodeImpl* impl) : KivoObject(impl) {}
  ~KivoNode() override = default;

  bool operator==(const KivoNode& o) const { return getObjPtr() == o.getObjPtr(); }
  bool operator!=(const KivoNode& o) const { return getObjPtr() != o.getObjPtr(); }

  KivoNode operator[](unsigned i) const { return (*nodeImpl())[i]; }
  KivoNodeList getNodes() const;
  qvString getName() const { return nodeImpl()->getName(); }
  void setName(const qvString& name) { nodeImpl()->setName(name); }
  KivoNode getParent() const { return nodeImpl()->getParent(); }
  // Path expressions from this node: one match or none (29185 for more), every match.
  KivoNode resolve(const qvString& expr) const;
  KivoNodeList resolveAll(const qvString& expr) const;
  KivoModel getModel() const;
  KivoNode clone(int deep) const { return nodeImpl()->clone(deep); }
  KivoNodeList getAll() const;
  unsigned getIndex() const { return nodeImpl()->getIndex(); }
  qvString getID() const { return nodeImpl()->getID(); }
  void setID(const qvString& id) const { nodeImpl()->setID(id); }
  int isContainer() const { return nodeImpl()->isContainer(); }
  void setMapped(int flag) const { nodeImpl()->setMapped(flag); }
  int isMapped() const { return nodeImpl()->isMapped(); }
  int isPropertySpecified(const qvString& name, int inherit, unsigned index) const {
    return nodeImpl()->isPropertySpecified(name, inherit, index);
  }
  KivoProperty getProperty(const qvString& name, unsigned index) const { return nodeImpl()->getProperty(name, index); }
  void setProperty(const KivoProperty& property, const qvString& name) const {
    nodeImpl()->setProperty(property, name);
  }
  KivoNode getOneOfChild() const { return nodeImpl()->getOneOfChild(); }
  KivoNode setOneOfChild(const KivoNode& node) const { return nodeImpl()->setOneOfChild(node); }
  void insertNode(KivoNode& node, const KivoNode& before) const { nodeImpl()->insertNode(node, before); }
  void appendNode(KivoNode& node, int validate) const { nodeImpl()->appendNode(node, validate); }

  enum KivoAssignNodeMode : int32_t { kSet = 0, kCreate = 1, kCreateIfMissing = 2, kCreateNew = 3 };
  void loadXML(qvStreamFile& stream, int flag) const { nodeImpl()->loadXML(stream, flag); }
  void saveXML(qvStreamFile& stream) const { nodeImpl()->saveXML(stream); }
  void applyXSL(qvStreamFile& stylesheet, qvStreamFile& output) const { nodeImpl()->applyXSL(stylesheet, output); }
  qvString getContext() const { return nodeImpl()->getContext(); }
  qvString getSOMExpression() const { return nodeImpl()->getSOMExpression(); }
  KivoNode assignNode(const qvString& expression, const qvString& value, KivoAssignNodeMode mode) const;

  // The implementation; 16986 for the null node.
  KivoNodeImpl* nodeImpl() const { return static_cast<KivoNodeImpl*>(impl()); }

 protected:
  friend class KivoNodeImpl;
  friend class KivoNodeList;
  friend class KivoModelImpl;
  KivoNode getSibling(unsigned index, int raise) const { return nodeImpl()->getSibling(index, raise); }
  int locateChildNode(const qvString& name, KivoNode& out) const { return nodeImpl()->locateChildNode(name, out); }
  void remove() const { nodeImpl()->remove(); }
  KivoModelImpl* getModelImpl() const { return nodeImpl()->getModelImpl(); }
  static KivoModelImpl* getModelImpl(const KivoModel& model);
};
