// The document: the root of every tree. It makes all nodes of its document, owns the pool of
// namespace URIs and the ID map, and is what loading and saving work on.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "lib/dom/element_impl.h"

class qvDomParseHandler;
struct qvNameSpaceHolder;
struct qvStreamWriteState;

class qvDocumentImpl : public qvNodeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7406;
  enum qvNodeDisplayFmt : int { kRaw = 0, kSimple = 1, kPretty = 2 };

  qvDocumentImpl();
  ~qvDocumentImpl() override;
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvNodeImpl::IsDerivedFrom(t); }
  void referenced() override {}
  void unreferenced() override;
  void setNodeValue(const qvString&) override;
  qvNodeImpl* insertBefore(qvNodeImpl* newChild, qvNodeImpl* refChild) override;
  qvNodeImpl* removeChild(qvNodeImpl* oldChild) override;
  qvNodeImpl* cloneNode(int deep) const override;

  qvElementImpl* createElementNS(const qvString& ns, const qvString& qualifiedName);
  // An element in no namespace whose name made an element through createElementNS before
  // (so the name needs no check).
  qvElementImpl* createElementOfName(const qvString& checkedName);
  qvAttrImpl* createAttributeNS(const qvString& ns, const qvString& qualifiedName);
  qvTextImpl* createTextNode(const qvString& text);
  qvCommentImpl* createComment(const qvString& text);
  qvCDATASectionImpl* createCDATASection(const qvString& text);
  qvProcessingInstructionImpl* createProcessingInstruction(const qvString& target, const qvString& data);
  qvDocumentFragmentImpl* createDocumentFragment();
  qvElementNodeListImpl* getElementsByTagNameNS(const qvString& ns, const qvString& local);
  qvElementImpl* getDocumentElement() const { return docElement_; }
  qvNodeImpl* importNode(const qvNodeImpl* node, int deep);

  // ID attributes: names compare without regard to case, and so do values.
  qvElementImpl* getElementById(const qvString& id) const;
  void addId(const qvString& elementName, const qvString& attributeName);
  int isIdName(const qvString& qualifiedName) const { return idNames_.count(qualifiedName) != 0; }
  int hasId(const qvString& value) const { return idMap_.count(value) != 0; }
  void registerId(const qvString& value, qvElementImpl* e);
  void unregisterId(const qvString& value);
  void unregisterElement(const qvElementImpl* e);

  // The child indexes of this document's nodes (qvNodeImpl::kIndexed): null when the node
  // has none.
  // The one found last is kept (the map's entries stay where they are until erased): a
  // walk by index over one node's children asks for the same one at every step.
  qvChildIndex* findChildIndex(const qvNodeImpl* n) {
    if (n == lastIndexed_) return lastIndex_;
    auto it = childIndex_.find(n);
    if (it == childIndex_.end()) return nullptr;
    lastIndexed_ = n;
    lastIndex_ = &it->second;
    return lastIndex_;
  }
  qvChildIndex& makeChildIndex(const qvNodeImpl* n) { return childIndex_[n]; }
  void forgetChildIndex(const qvNodeImpl* n) {
    if (n == lastIndexed_) lastIndexed_ = nullptr, lastIndex_ = nullptr;
    childIndex_.erase(n);
  }

  // The pooled copy of a namespace URI; null for an empty one.
  const qvString* poolUri(const qvString& uri);
  // A pooled URI's place in the pool, from 1 (0 for one not pooled here), and back.
  uint32_t uriIndex(const qvString* pooled) const;
  const qvString* pooledUri(uint32_t index) const { return uriPool_[index - 1].get(); }

  // The attribute maps of this document's elements (qvNodeImpl::kHasAttributeMap).
  qvNamedNodeMapImpl* attributeMapOf(const qvElementImpl* e) const { return attributeMaps_.find(e)->second; }
  void keepAttributeMap(const qvElementImpl* e, qvNamedNodeMapImpl* map) { attributeMaps_[e] = map; }
  void forgetAttributeMap(const qvElementImpl* e) { attributeMaps_.erase(e); }

  // Loading.
  static qvDocumentImpl* load(const qvString& fileName, int applyStylesheet);
  static qvDocumentImpl* load(qvStreamFile& input, int applyStylesheet);
  static qvDocumentImpl* createIncremental(qvStreamFile& input);
  qvElementImpl* loadToNextElement(unsigned* depth);
  qvElementImpl* loadToNextElementAt(unsigned depth);
  int isIncrementalLoad() const { return incremental_ != nullptr; }

  // Saving and streamed writing.
  void saveAs(qvStreamFile& stream, qvNodeImpl* node, qvNodeDisplayFmt fmt, int noDeclaration);
  void startWrite(qvElementImpl* element, qvStreamFile* documentStream, const qvString& entityName,
                  qvStreamFile* contentStream, qvNodeDisplayFmt fmt);
  void flushWrite();
  void stopWrite();
  int isStreamWriting() const { return stream_ != nullptr; }
  // 30410 when a streamed write is in progress and node lies outside the streamed element.
  void checkStreamGuard(const qvNodeImpl* node) const;
  qvStreamWriteState* streamState() const { return stream_.get(); }
  qvNameSpaceHolder* holder() const { return holder_.get(); }

  // Locations the storage service fills and the data library reads.
  const qvString& getStylesheetLocation() const { return stylesheetLocation_; }
  void setStylesheetLocation(const qvString& s) { stylesheetLocation_ = s; }
  const qvString& getXSLTDebugLocation() const { return xsltDebugLocation_; }
  void setXSLTDebugLocation(const qvString& s) { xsltDebugLocation_ = s; }

 private:
  struct Incremental;
  static qvDocumentImpl* loadOnce(qvStreamFile& input, int applyStylesheet);
  static qvDocumentImpl* loadThroughStylesheet(qvStreamFile& input, const qvString& href);
  void finishStreamWrite();

  qvElementImpl* docElement_ = nullptr;
  std::vector<std::unique_ptr<qvString>> uriPool_;
  std::unique_ptr<qvNameSpaceHolder> holder_;
  std::unique_ptr<qvStreamWriteState> stream_;
  std::unique_ptr<Incremental> incremental_;
  std::set<qvString> idNames_;
  std::multimap<qvString, qvElementImpl*> idMap_;
  std::unordered_map<const qvNodeImpl*, qvChildIndex> childIndex_;
  const qvNodeImpl* lastIndexed_ = nullptr;
  qvChildIndex* lastIndex_ = nullptr;
  std::unordered_map<const qvElementImpl*, qvNamedNodeMapImpl*> attributeMaps_;
  qvString stylesheetLocation_;
  qvString xsltDebugLocation_;
};
