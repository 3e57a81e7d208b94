// The implementation objects of an XML tree, one counted object per node. Handles
// (qvdom_handles.h) hold them; nothing else outside the library touches them.
//
// Lifetime: a handle on any node keeps the whole document alive (referenced() adds a
// reference to the owner document). Releasing the last handle never deletes a node by the
// generic path (doDelete() is 0): unreferenced() destroys the node only when it is detached
// and the parser holds it neither open nor found and not yet answered, together with every
// descendant nothing holds.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/core/qvstring.h"
#include "lib/core/small_blocks.h"
#include "lib/platform/peer.h"

class qvStreamFile;
class qvDocumentImpl;
class qvElementImpl;
class qvAttrImpl;
class qvNamedNodeMapImpl;
class qvNodeImpl;

// The child count and index cursor of a node whose children are read by index (item,
// getLength past the first few): its document keeps them, so that the many nodes read
// only by their links (every leaf of a loaded file) carry neither.
struct qvChildIndex {
  unsigned count = 0;
  unsigned cursorIndex = 0;
  qvNodeImpl* cursor = nullptr;
};

class qvNodeListImpl : public qvPeerImpl {
 public:
  virtual class qvNodeImpl* item(unsigned index) const = 0;
  virtual unsigned getLength() const = 0;
};

class qvNodeImpl : public qvNodeListImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7400;
  // kOnStack: open on the parser's stack; kFound: on an incremental load's list of elements
  // found and not yet answered. Either keeps a detached node from being destroyed.
  enum : uint32_t {
    kReadOnly = 1u,
    kTransient = 2u,
    kRegistered = 4u,
    kOnStack = 0x100u,
    kFound = 0x200u,
    kHeldByParser = kOnStack | kFound,
    // A text the parser made from character data, to which the next piece of the same
    // text is appended (what normalize would do at the element's end).
    kParsedText = 0x400u,
    // Its document keeps a qvChildIndex for it.
    kIndexed = 0x800u,
    // An element with no two texts side by side anywhere below it, as its normalize
    // leaves it (or as the parser builds it). Whatever changes a child list but the
    // parser's own appends takes it from the element and from each ancestor that has it:
    // every element below one that has it has it too.
    kJoined = 0x2000u,
    // An element whose document keeps an attribute map for it.
    kHasAttributeMap = 0x1000u,
    kTypeShift = 3u
  };
  enum NodeType : int {
    kElement = 1,
    kAttribute = 2,
    kText = 3,
    kCData = 4,
    kEntityReference = 5,
    kEntity = 6,
    kProcessingInstruction = 7,
    kComment = 8,
    kDocument = 9,
    kDocumentType = 10,
    kFragment = 11,
    kNotation = 12
  };

  qvNodeImpl(qvDocumentImpl* owner, NodeType type, const qvString* nsUri, const qvString& name, const qvString& value);
  qvNodeImpl(const qvNodeImpl& o, int deep);
  ~qvNodeImpl() override;
  // A document loaded record by record makes and frees its elements and texts by the
  // hundred thousand: they come from the thread's small blocks (a document, larger, from
  // the heap).
  QV_SMALL_BLOCK_ALLOCATION;

  qvObj* NewInstance() const override { return nullptr; }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvPeerImpl::IsDerivedFrom(t); }
  void referenced() override;
  void unreferenced() override;
  int doDelete() override { return 0; }

  qvNodeImpl* item(unsigned index) const override;
  unsigned getLength() const override;

  virtual void setNodeValue(const qvString& value);
  virtual void setReadOnly(int flag, int deep);
  virtual qvString getNodeValue() const { return valueText(); }
  qvNodeListImpl* getChildNodes() { return this; }
  qvNodeImpl* getFirstChild() const { return first_; }
  qvNodeImpl* getLastChild() const { return last_; }
  qvNodeImpl* getPreviousSibling() const { return prev_; }
  qvNodeImpl* getNextSibling() const { return next_; }
  virtual qvNamedNodeMapImpl* getAttributes() const { return nullptr; }
  // Whether the node has an attribute (without making an element's map).
  virtual int hasAttributes() const { return 0; }
  qvDocumentImpl* getOwnerDocument() const { return owner_; }
  virtual qvNodeImpl* insertBefore(qvNodeImpl* newChild, qvNodeImpl* refChild);
  qvNodeImpl* replaceChild(qvNodeImpl* newChild, qvNodeImpl* oldChild);
  virtual qvNodeImpl* removeChild(qvNodeImpl* oldChild);
  qvNodeImpl* appendChild(qvNodeImpl* newChild) { return insertBefore(newChild, nullptr); }
  // The parser's append to an element of a node it has just made (of this document, with
  // no parent and no children, of a kind an element may hold): of insertBefore's rules only
  // the ones such a node can break are asked (30215, 30410).
  void appendMade(qvNodeImpl* made);
  int hasChildNodes() const { return first_ != nullptr; }
  virtual qvNodeImpl* cloneNode(int deep) const = 0;
  // 1 when writing must stop (the streamed element wrote itself).
  virtual int saveToStream(qvStreamFile& stream, long level);

  qvString getNodeName() const { return nodeName(); }
  // A named node's own name, else the fixed name of its kind ("#text", "#document" ...).
  const qvString& nodeName() const { return ownsName(nodeType()) ? text_ : FixedName(nodeType()); }
  // The value: character data's text, a processing instruction's data; empty for others.
  const qvString& valueText() const {
    const qvString* v = const_cast<qvNodeImpl*>(this)->valueSlot();
    return v ? *v : EmptyValue();
  }
  virtual qvNodeImpl* getParentNode() const { return parent_; }
  qvString getLocalName() const;
  qvString getPrefix() const;
  qvString getNameSpaceURI() const {
    const qvString* uri = nameSpacePtr();
    return uri ? *uri : qvString();
  }
  // The document's pooled copy of the namespace URI; null for none.
  const qvString* nameSpacePtr() const;
  void setNodeName(const qvString& name);

  NodeType nodeType() const { return static_cast<NodeType>((flags_ >> kTypeShift) & 31u); }
  int isReadOnly() const { return (flags_ & kReadOnly) != 0; }
  int flag(uint32_t bit) const { return (flags_ & bit) != 0; }
  void setFlag(uint32_t bit, int on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
  // The document itself for a document, else the owner.
  qvDocumentImpl* document() const;
  // The node a detached check looks at: the parent, or for an attribute its element.
  virtual qvNodeImpl* attachedTo() const { return parent_; }
  int isAncestorOrSelf(const qvNodeImpl* n) const;

  // Destroys a detached node that the parser does not hold (kHeldByParser), with every
  // descendant nothing holds; without recursion, since trees built through handles have no
  // depth limit. A descendant that is held is unlinked and left standing alone.
  static int deleteIfDetached(qvNodeImpl* node);

 protected:
  void checkWritable() const;
  void checkName() const;
  void linkBefore(qvNodeImpl* child, qvNodeImpl* ref);
  void unlink(qvNodeImpl* child);
  void appendClonedChildren(const qvNodeImpl& from, int deep);
  // Called once just before delete, when nothing holds the node any more.
  virtual void takeDown(std::vector<qvNodeImpl*>& orphans);
  static int allowedChild(NodeType parent, NodeType child);
  // Elements, attributes, processing instructions and declarations carry a name of their
  // own in text_; texts, sections, comments, documents and fragments the name of their kind.
  static int ownsName(NodeType t) {
    return t == kElement || t == kAttribute || t == kEntityReference || t == kEntity || t == kProcessingInstruction ||
           t == kDocumentType || t == kNotation;
  }
  static const qvString& FixedName(NodeType t);
  static const qvString& EmptyValue();
  // Where the value is kept: text_ for character data; null for a node without a value.
  virtual qvString* valueSlot() { return isCharacterKind(nodeType()) ? &text_ : nullptr; }
  static int isCharacterKind(NodeType t) { return t == kText || t == kCData || t == kComment; }

  qvDocumentImpl* owner_;
  qvNodeImpl* parent_ = nullptr;
  qvNodeImpl* first_ = nullptr;
  qvNodeImpl* last_ = nullptr;
  qvNodeImpl* prev_ = nullptr;
  qvNodeImpl* next_ = nullptr;
  // The child list answers getLength at once and item(i) from the child asked for last
  // (the qvChildIndex its document keeps once a list is read by index past its first few
  // children): a walk by index over the children costs a step a child, not the count from
  // the first one each time. The cursor is forgotten whenever a child comes or goes.
  qvChildIndex& childIndex() const;
  void childrenChanged(int delta);
  // Takes kJoined from this node and from each ancestor that has it.
  void loseJoin();

  // One text a node: its name when it owns one (ownsName), else its character data. A
  // loaded document holds a node for every element and text, so neither carries both.
  qvString text_;
  uint32_t flags_ = 0;
  // The namespace URI as its place (from 1) in the document's pool; 0 for none.
  uint32_t ns_ = 0;

  friend class qvDocumentImpl;
  friend class qvNamedNodeMapImpl;
  friend class qvElementImpl;
  friend class qvAttrImpl;
  friend class qvCharacterDataImpl;
  friend class qvTextImpl;
};

class qvAttrImpl : public qvNodeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7401;
  qvAttrImpl(qvDocumentImpl* owner, const qvString* nsUri, const qvString& name);
  qvAttrImpl(const qvAttrImpl& o, int deep);
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvNodeImpl::IsDerivedFrom(t); }
  void setNodeValue(const qvString& value) override;
  qvString getNodeValue() const override;
  qvNodeImpl* cloneNode(int deep) const override { return new qvAttrImpl(*this, deep); }
  int saveToStream(qvStreamFile& stream, long level) override;
  qvNodeImpl* getParentNode() const override { return nullptr; }
  qvNodeImpl* attachedTo() const override;

  int getSpecified() const { return specified_; }
  void setSpecified(int s) { specified_ = s; }
  qvElementImpl* ownerElement() const { return element_; }
  void ownerElement(qvElementImpl* e) { element_ = e; }

 private:
  int specified_ = 1;
  qvElementImpl* element_ = nullptr;
};

class qvCharacterDataImpl : public qvNodeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7402;
  using qvNodeImpl::qvNodeImpl;
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvNodeImpl::IsDerivedFrom(t); }
  qvNodeImpl* cloneNode(int deep) const override;

  const qvString& getData() const { return text_; }
  unsigned dataLength() const { return text_.Length(); }
  void setData(const qvString& text) { text_ = text; }
  qvString substringData(unsigned offset, unsigned count) const;
  void appendData(const qvString& text);
  void insertData(unsigned offset, const qvString& text);
  void deleteData(unsigned offset, unsigned count);
  void replaceData(unsigned offset, unsigned count, const qvString& text);
};

class qvTextImpl : public qvCharacterDataImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7403;
  qvTextImpl(qvDocumentImpl* owner, const qvString& text, NodeType type = kText);
  qvTextImpl(const qvTextImpl& o, int deep) : qvCharacterDataImpl(o, deep) {}
  // From the small-block pools the data model's nodes come from: the blank texts the data
  // loader drops between a group's elements are reused by the values it makes next, where
  // the heap would keep them as holes.
  QV_SMALL_BLOCK_ALLOCATION;
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvCharacterDataImpl::IsDerivedFrom(t); }
  qvNodeImpl* cloneNode(int deep) const override;
  int saveToStream(qvStreamFile& stream, long level) override;
  qvTextImpl* splitText(unsigned offset);
};

class qvCDATASectionImpl : public qvTextImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7404;
  qvCDATASectionImpl(qvDocumentImpl* owner, const qvString& text) : qvTextImpl(owner, text, kCData) {}
  qvCDATASectionImpl(const qvCDATASectionImpl& o, int deep) : qvTextImpl(o, deep) {}
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvTextImpl::IsDerivedFrom(t); }
  qvNodeImpl* cloneNode(int deep) const override { return new qvCDATASectionImpl(*this, deep); }
  int saveToStream(qvStreamFile& stream, long level) override;
};

// A text whose value is "&name;", written as it stands.
class qvFakeEntityReferenceImpl : public qvTextImpl {
 public:
  qvFakeEntityReferenceImpl(qvDocumentImpl* owner, const qvString& name);
  int saveToStream(qvStreamFile& stream, long level) override;
};

class qvCommentImpl : public qvCharacterDataImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7405;
  qvCommentImpl(qvDocumentImpl* owner, const qvString& text);
  qvCommentImpl(const qvCommentImpl& o, int deep) : qvCharacterDataImpl(o, deep) {}
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvCharacterDataImpl::IsDerivedFrom(t); }
  qvNodeImpl* cloneNode(int deep) const override { return new qvCommentImpl(*this, deep); }
  int saveToStream(qvStreamFile& stream, long level) override;
};

class qvProcessingInstructionImpl : public qvNodeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x740e;
  qvProcessingInstructionImpl(qvDocumentImpl* owner, const qvString& target, const qvString& data);
  qvProcessingInstructionImpl(const qvProcessingInstructionImpl& o, int deep) : qvNodeImpl(o, deep), data_(o.data_) {}
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvNodeImpl::IsDerivedFrom(t); }
  qvNodeImpl* cloneNode(int deep) const override { return new qvProcessingInstructionImpl(*this, deep); }
  int saveToStream(qvStreamFile& stream, long level) override;
  const qvString& getData() const { return data_; }
  void setData(const qvString& text) { data_ = text; }

 protected:
  qvString* valueSlot() override { return &data_; }

 private:
  qvString data_;
};

class qvDocumentFragmentImpl : public qvNodeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7407;
  explicit qvDocumentFragmentImpl(qvDocumentImpl* owner);
  qvDocumentFragmentImpl(const qvDocumentFragmentImpl& o, int deep) : qvNodeImpl(o, deep) { appendClonedChildren(o, deep); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvNodeImpl::IsDerivedFrom(t); }
  void setNodeValue(const qvString&) override;
  qvNodeImpl* cloneNode(int deep) const override { return new qvDocumentFragmentImpl(*this, deep); }
};

// Owns a detached node that nothing holds yet: destroyed with its subtree unless released,
// so a half-built copy goes when an error passes.
class qvDetachedHold {
 public:
  explicit qvDetachedHold(qvNodeImpl* n) : node_(n) {}
  qvDetachedHold(const qvDetachedHold&) = delete;
  qvDetachedHold& operator=(const qvDetachedHold&) = delete;
  ~qvDetachedHold() {
    if (node_) qvNodeImpl::deleteIfDetached(node_);
  }
  template <class T>
  T* release(T* n) {
    node_ = nullptr;
    return n;
  }

 private:
  qvNodeImpl* node_;
};
