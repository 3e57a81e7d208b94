// The public face of the document model: small value handles, each holding one counted
// reference on a node implementation. Copying a handle never copies a node; two handles
// are the same node when they hold the same implementation. Handles that change the tree
// tell the node's peers afterwards (qvPeer::eEventType); a failed change tells nobody.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"
#include "lib/platform/peer.h"

class qvStreamFile;
class qvNodeImpl;
class qvDomDocument;
class qvDomNodeList;
class qvDomNamedNodeMap;
class qvDomElement;
class qvDomAttr;
class qvDomText;

class qvDomNode : public qvPeer {
 public:
  enum qvNodeType : int {
    ELEMENT_NODE = 1,
    ATTRIBUTE_NODE = 2,
    TEXT_NODE = 3,
    CDATA_SECTION_NODE = 4,
    ENTITY_REFERENCE_NODE = 5,
    ENTITY_NODE = 6,
    PROCESSING_INSTRUCTION_NODE = 7,
    COMMENT_NODE = 8,
    DOCUMENT_NODE = 9,
    DOCUMENT_TYPE_NODE = 10,
    DOCUMENT_FRAGMENT_NODE = 11,
    NOTATION_NODE = 12
  };
  static constexpr uint16_t kAcceptedType = 0x7400;

  qvDomNode() = default;
  qvDomNode(const qvDomNode&) = default;
  qvDomNode& operator=(const qvDomNode&) = default;
  // Null for a null handle; 16985 unless the object is a node.
  explicit qvDomNode(const qvObjWrap& w) { adopt(w, kAcceptedType); }
  ~qvDomNode() override = default;

  qvString getNodeName() const;
  qvString getLocalName() const;
  qvString getPrefix() const;
  qvString getNameSpaceURI() const;
  qvString getNodeValue() const;
  void setNodeName(const qvString& name);
  void setNodeValue(const qvString& value);
  qvNodeType getNodeType() const;
  qvDomNode getParentNode() const;
  qvDomNode getFirstChild() const;
  qvDomNode getLastChild() const;
  qvDomNode getPreviousSibling() const;
  qvDomNode getNextSibling() const;
  // The first child, or the next sibling, of one of the kinds (a mask of KindBit) with no
  // handle made on the nodes passed over: null when there is none.
  static constexpr unsigned KindBit(qvNodeType t) { return 1u << t; }
  qvDomNode firstChildOfKind(unsigned kinds) const;
  qvDomNode nextSiblingOfKind(unsigned kinds) const;
  qvDomNodeList getChildNodes() const;
  qvDomNamedNodeMap getAttributes() const;
  qvDomDocument getOwnerDocument() const;
  int hasChildNodes() const;
  // Whether the node has an attribute (an element; cheaper than asking its map).
  int hasAttributes() const;
  qvDomNode appendChild(const qvDomNode& child);
  qvDomNode insertBefore(const qvDomNode& newChild, const qvDomNode& refChild);
  qvDomNode replaceChild(const qvDomNode& newChild, const qvDomNode& oldChild);
  qvDomNode removeChild(const qvDomNode& oldChild);
  // When this node has an element child and every text and CDATA section among its
  // children is blank by isBlank, removes those (the white space between the elements of a
  // data group) as removeChild would, one by one, and answers how many went; otherwise
  // changes nothing and answers 0. Without the handle on every child a walk would make.
  unsigned removeBlankBetweenElements(int (*isBlank)(const qvString&));
  qvDomNode cloneNode(int deep) const;
  qvPeer getPeer() const;
  void setTransientFlag(int on);
  int getTransientFlag() const;

  // The implementation; 16986 for a null handle.
  qvNodeImpl* getImpl() const;
  explicit qvDomNode(qvNodeImpl* impl);

 protected:
  void adopt(const qvObjWrap& w, uint16_t type);
  void notify(qvPeer::eEventType type, const qvString& name, const qvObjWrap& object) const;
};

// One class per kind: construction from a wrap checks the implementation's type.
class qvDomAttr : public qvDomNode {
 public:
  static constexpr uint16_t kAcceptedType = 0x7401;
  qvDomAttr() = default;
  explicit qvDomAttr(const qvObjWrap& w) { adopt(w, kAcceptedType); }
  explicit qvDomAttr(qvNodeImpl* impl) : qvDomNode(impl) {}
  qvString getName() const { return getNodeName(); }
  qvString getValue() const { return getNodeValue(); }
  void setValue(const qvString& value);
  int getSpecified() const;
  void setSpecified(int s);
};

class qvDomCharacterData : public qvDomNode {
 public:
  static constexpr uint16_t kAcceptedType = 0x7402;
  qvDomCharacterData() = default;
  explicit qvDomCharacterData(const qvObjWrap& w) { adopt(w, kAcceptedType); }
  explicit qvDomCharacterData(qvNodeImpl* impl) : qvDomNode(impl) {}
  qvString getData() const;
  unsigned getLength() const;
  qvString substringData(unsigned offset, unsigned count) const;
  void setData(const qvString& text);
  void appendData(const qvString& text);
  void insertData(unsigned offset, const qvString& text);
  void deleteData(unsigned offset, unsigned count);
  void replaceData(unsigned offset, unsigned count, const qvString& text);
};

class qvDomText : public qvDomCharacterData {
 public:
  static constexpr uint16_t kAcceptedType = 0x7403;
  qvDomText() = default;
  explicit qvDomText(const qvObjWrap& w) { adopt(w, kAcceptedType); }
  explicit qvDomText(qvNodeImpl* impl) : qvDomCharacterData(impl) {}
  qvDomText splitText(unsigned offset);
  int isXMLSpace() const;
};

class qvDomCDATASection : public qvDomText {
 public:
  static constexpr uint16_t kAcceptedType = 0x7404;
  qvDomCDATASection() = default;
  explicit qvDomCDATASection(const qvObjWrap& w) { adopt(w, kAcceptedType); }
  explicit qvDomCDATASection(qvNodeImpl* impl) : qvDomText(impl) {}
};

class qvDomComment : public qvDomCharacterData {
 public:
  static constexpr uint16_t kAcceptedType = 0x7402;  // any character data
  qvDomComment() = default;
  explicit qvDomComment(const qvObjWrap& w) { adopt(w, kAcceptedType); }
  explicit qvDomComment(qvNodeImpl* impl) : qvDomCharacterData(impl) {}
};

class qvDomDocumentFragment : public qvDomNode {
 public:
  static constexpr uint16_t kAcceptedType = 0x7407;
  qvDomDocumentFragment() = default;
  explicit qvDomDocumentFragment(const qvObjWrap& w) { adopt(w, kAcceptedType); }
  explicit qvDomDocumentFragment(qvNodeImpl* impl) : qvDomNode(impl) {}
};

class qvDomProcessingInstruction : public qvDomNode {
 public:
  static constexpr uint16_t kAcceptedType = 0x740e;
  qvDomProcessingInstruction() = default;
  explicit qvDomProcessingInstruction(const qvObjWrap& w) { adopt(w, kAcceptedType); }
  explicit qvDomProcessingInstruction(qvNodeImpl* impl) : qvDomNode(impl) {}
  qvString getTarget() const { return getNodeName(); }
  qvString getData() const;
  void setData(const qvString& text);
};

// Document types, entities and notations come only from implementations made outside
// this library (declaration_impl.h); the handles read and set what those keep.
class qvDomDocumentType : public qvDomNode {
 public:
  static constexpr uint16_t kAcceptedType = 0x7408;
  qvDomDocumentType() = default;
  explicit qvDomDocumentType(const qvObjWrap& w) { adopt(w, kAcceptedType); }
  explicit qvDomDocumentType(qvNodeImpl* impl) : qvDomNode(impl) {}
  qvString getName() const { return getNodeName(); }
  qvDomNamedNodeMap getEntities() const;
  qvDomNamedNodeMap getNotations() const;
};

class qvDomEntity : public qvDomNode {
 public:
  static constexpr uint16_t kAcceptedType = 0x740a;
  qvDomEntity() = default;
  explicit qvDomEntity(const qvObjWrap& w) { adopt(w, kAcceptedType); }
  explicit qvDomEntity(qvNodeImpl* impl) : qvDomNode(impl) {}
  qvString getPublicId() const;
  qvString getSystemId() const;
  qvString getNotationName() const;
  void setPublicId(const qvString& id);
  void setSystemId(const qvString& id);
  void setNotationName(const qvString& name);
};

class qvDomNotation : public qvDomNode {
 public:
  static constexpr uint16_t kAcceptedType = 0x7411;
  qvDomNotation() = default;
  explicit qvDomNotation(const qvObjWrap& w) { adopt(w, kAcceptedType); }
  explicit qvDomNotation(qvNodeImpl* impl) : qvDomNode(impl) {}
  qvString getPublicId() const;
  qvString getSystemId() const;
  // 30215 on a read-only node.
  void setPublicId(const qvString& id);
  void setSystemId(const qvString& id);
};

class qvDomNodeList : public qvPeer {
 public:
  static constexpr uint16_t kAcceptedType = 0x7410;
  qvDomNodeList() = default;
  explicit qvDomNodeList(const qvObjWrap& w);
  explicit qvDomNodeList(qvObjImpl* list);
  qvDomNode item(unsigned index) const;
  unsigned getLength() const;
};

class qvDomNamedNodeMap : public qvObjWrap {
 public:
  static constexpr uint16_t kAcceptedType = 0x740f;
  qvDomNamedNodeMap() = default;
  explicit qvDomNamedNodeMap(const qvObjWrap& w);
  explicit qvDomNamedNodeMap(qvObjImpl* map);
  qvDomNode item(unsigned index) const;
  unsigned getLength() const;
  qvDomNode getNamedItemNS(const qvString& ns, const qvString& local) const;
  qvDomNode setNamedItemNS(qvDomNode node);
  qvDomNode removeNamedItemNS(const qvString& ns, const qvString& local);
};

class qvDomElement : public qvDomNode {
 public:
  static constexpr uint16_t kAcceptedType = 0x7409;
  qvDomElement() = default;
  explicit qvDomElement(const qvObjWrap& w) { adopt(w, kAcceptedType); }
  explicit qvDomElement(qvNodeImpl* impl) : qvDomNode(impl) {}
  qvString getTagName() const { return getNodeName(); }
  qvString getAttributeNS(const qvString& ns, const qvString& local) const;
  void setAttributeNS(const qvString& ns, const qvString& qualifiedName, const qvString& value);
  void removeAttributeNS(const qvString& ns, const qvString& local);
  qvDomAttr getAttributeNodeNS(const qvString& ns, const qvString& local) const;
  qvDomAttr setAttributeNodeNS(qvDomAttr attr);
  qvDomAttr removeAttributeNode(qvDomAttr attr);
  int hasAttributeNS(const qvString& ns, const qvString& local) const;
  qvDomNodeList getElementsByTagNameNS(const qvString& ns, const qvString& local) const;
  void normalize();
  qvDomElement cloneNodeViaXSL(const qvString& stylesheetFile);
  qvDomElement cloneNodeViaXSL(qvStreamFile& stylesheet);
};

class qvDomDocument : public qvDomNode {
 public:
  static constexpr uint16_t kAcceptedType = 0x7406;
  enum qvNodeDisplayFmt : int { kRaw = 0, kSimple = 1, kPretty = 2 };
  qvDomDocument() = default;
  explicit qvDomDocument(const qvObjWrap& w) { adopt(w, kAcceptedType); }
  explicit qvDomDocument(qvNodeImpl* impl) : qvDomNode(impl) {}

  static qvDomDocument createDocument();
  static qvDomDocument createDocument(qvStreamFile& input);
  static qvDomDocument load(qvString fileName, int applyStylesheet);
  static qvDomDocument load(qvStreamFile& input, int applyStylesheet);
  qvDomElement loadToNextElement(unsigned* depth);
  // The next element found at that depth (the document element's is 1), or null at the
  // end: the elements at other depths are passed over without a handle made on each, and
  // let go as the release of one would let them go.
  qvDomElement loadToNextElementAt(unsigned depth);
  int isIncrementalLoad() const;
  qvDomElement getDocumentElement() const;
  qvDomElement createElementNS(const qvString& ns, const qvString& qualifiedName);
  qvDomElement createElementNS(const char16_t* ns, const char16_t* qualifiedName);
  qvDomDocumentFragment createDocumentFragment();
  qvDomText createTextNode(const qvString& text);
  qvDomComment createComment(const qvString& text);
  qvDomCDATASection createCDATASection(const qvString& text);
  qvDomProcessingInstruction createProcessingInstruction(const qvString& target, const qvString& data);
  qvDomAttr createAttributeNS(const qvString& ns, const qvString& qualifiedName);
  qvDomNodeList getElementsByTagNameNS(const qvString& ns, const qvString& local) const;
  qvDomElement getElementById(const qvString& id) const;
  void addId(const qvString& elementName, const qvString& attributeName);
  qvDomNode importNode(const qvDomNode& node, int deep);

  // Writes to a temporary file beside fileName and renames it when the save succeeded.
  void saveAs(const qvString& fileName, const qvString& encodingName, qvDomNode node, qvNodeDisplayFmt fmt);
  void saveAs(qvStreamFile& stream, qvDomNode node, qvNodeDisplayFmt fmt);
  void startWriteInternal(const qvDomElement& element, qvStreamFile* stream, qvNodeDisplayFmt fmt);
  void startWriteExternal(const qvDomElement& element, qvStreamFile* documentStream, const qvString& entityName,
                          qvStreamFile* contentStream, qvNodeDisplayFmt fmt);
  void flushWrite();
  void stopWrite();

 private:
  class qvDocumentImpl* doc() const;
};

class qvDomImplementation {
 public:
  static int hasFeature(const qvString& feature, const qvString& version);
};
