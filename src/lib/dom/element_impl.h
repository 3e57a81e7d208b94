// Elements, their attribute maps and the element lists of getElementsByTagNameNS.
#pragma once

#include <vector>

#include "lib/dom/node_impl.h"

// Final: the parser and the loaders reach the elements they hold without a virtual call.
class qvElementImpl final : public qvNodeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7409;
  qvElementImpl(qvDocumentImpl* owner, const qvString* nsUri, const qvString& name);
  qvElementImpl(const qvElementImpl& o, int deep);
  ~qvElementImpl() override;
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvNodeImpl::IsDerivedFrom(t); }
  void setNodeValue(const qvString&) override;
  void setReadOnly(int flag, int deep) override;
  // The map is made when it is first asked for or an attribute is set: most elements of a
  // data file have none.
  qvNamedNodeMapImpl* getAttributes() const override { return map(); }
  int hasAttributes() const override;
  qvNodeImpl* cloneNode(int deep) const override { return new qvElementImpl(*this, deep); }
  int saveToStream(qvStreamFile& stream, long level) override;

  qvString getAttributeNS(const qvString& ns, const qvString& local) const;
  qvAttrImpl* getAttributeNodeNS(const qvString& ns, const qvString& local) const;
  class qvElementNodeListImpl* getElementsByTagNameNS(const qvString& ns, const qvString& local);
  int hasAttributeNS(const qvString& ns, const qvString& local) const { return getAttributeNodeNS(ns, local) != nullptr; }
  qvString getTagName() const { return text_; }
  void normalize();
  void removeAttributeNS(const qvString& ns, const qvString& local);
  qvAttrImpl* removeAttributeNode(qvAttrImpl* attr);
  void setAttributeNS(const qvString& ns, const qvString& qualifiedName, const qvString& value);
  qvAttrImpl* setAttributeNodeNS(qvNodeImpl* attr);
  void onStack(int flag) { setFlag(kOnStack, flag); }
  void found(int flag) { setFlag(kFound, flag); }

 protected:
  void takeDown(std::vector<qvNodeImpl*>& orphans) override;

 private:
  void writeStreamedContent(qvStreamFile& stream, long level, int& stop);
  qvNamedNodeMapImpl* map() const;
  // The map, kept by the document (most elements of a data file have none); null for none.
  qvNamedNodeMapImpl* attributeMap() const;
  void forgetAttributeMap();
};

class qvNamedNodeMapImpl : public qvNodeListImpl {
 public:
  static constexpr uint16_t kTypeId = 0x740f;
  qvNamedNodeMapImpl(qvDocumentImpl* owner, qvElementImpl* element) : owner_(owner), element_(element) {}
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvNodeListImpl::IsDerivedFrom(t); }
  qvObj* NewInstance() const override { return nullptr; }
  // Kept by its element; once the element is gone the last handle frees it.
  int doDelete() override { return element_ == nullptr; }
  void unreferenced() override { clearGuard(); }

  qvNodeImpl* item(unsigned index) const override { return index < items_.size() ? items_[index] : nullptr; }
  unsigned getLength() const override { return static_cast<unsigned>(items_.size()); }
  qvAttrImpl* getNamedItemNS(const qvString& ns, const qvString& local) const;
  // The attribute replaced in place, or null when appended.
  qvAttrImpl* setNamedItemNS(qvNodeImpl* node);
  qvAttrImpl* removeNamedItemNS(const qvString& ns, const qvString& local);
  void setReadOnly(int flag, int deep);
  int isReadOnly() const { return readOnly_; }
  int saveToStream(qvStreamFile& stream, long level);
  qvElementImpl* ownerElement() const { return element_; }
  qvDocumentImpl* ownerDocument() const { return owner_; }

 private:
  // The element is being destroyed: every attribute goes out into orphans.
  void release(std::vector<qvNodeImpl*>& orphans);
  int indexOf(const qvString& ns, const qvString& local) const;

  qvDocumentImpl* owner_;
  qvElementImpl* element_;
  std::vector<qvAttrImpl*> items_;
  int readOnly_ = 0;

  friend class qvElementImpl;
};

// A snapshot, in document order, of the elements under a root that match a local name and a
// namespace URI ("*" matches any).
class qvElementNodeListImpl : public qvNodeListImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7410;
  qvElementNodeListImpl(qvNodeImpl* root, const qvString& ns, const qvString& local);
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvNodeListImpl::IsDerivedFrom(t); }
  qvObj* NewInstance() const override { return nullptr; }
  qvNodeImpl* item(unsigned index) const override;
  unsigned getLength() const override { return static_cast<unsigned>(matches_.size()); }

 private:
  std::vector<qvObjWrap> matches_;
};
