// The bases of document-type, entity and notation nodes. This library never makes such
// nodes itself (the loader keeps no DOCTYPE in the tree); a library that does derives its
// classes from these, and the handles qvDomDocumentType, qvDomEntity and qvDomNotation
// reach them through the operations below.
#pragma once

#include "lib/dom/node_impl.h"

class qvDocumentTypeImpl : public qvNodeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7408;
  qvDocumentTypeImpl(qvDocumentImpl* owner, const qvString& name)
      : qvNodeImpl(owner, kDocumentType, nullptr, name, qvString()) {}
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvNodeImpl::IsDerivedFrom(t); }
  // Maps held by the deriving class; null when it keeps none.
  virtual qvObjImpl* getEntities() const = 0;
  virtual qvObjImpl* getNotations() const = 0;

 protected:
  qvString* valueSlot() override { return &value_; }

 private:
  qvString value_;
};

class qvEntityImpl : public qvNodeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x740a;
  qvEntityImpl(qvDocumentImpl* owner, const qvString& name) : qvNodeImpl(owner, kEntity, nullptr, name, qvString()) {}
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvNodeImpl::IsDerivedFrom(t); }
  qvString getPublicId() const { return publicId_; }
  qvString getSystemId() const { return systemId_; }
  qvString getNotationName() const { return notationName_; }
  void setPublicId(const qvString& id) { publicId_ = id; }
  void setSystemId(const qvString& id) { systemId_ = id; }
  void setNotationName(const qvString& name) { notationName_ = name; }

 protected:
  qvString* valueSlot() override { return &value_; }

 private:
  qvString value_;
  qvString publicId_;
  qvString systemId_;
  qvString notationName_;
};

class qvNotationImpl : public qvNodeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7411;
  qvNotationImpl(qvDocumentImpl* owner, const qvString& name)
      : qvNodeImpl(owner, kNotation, nullptr, name, qvString()) {}
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvNodeImpl::IsDerivedFrom(t); }
  qvString getPublicId() const { return publicId_; }
  qvString getSystemId() const { return systemId_; }
  // 30215 on a read-only node.
  void setPublicId(const qvString& id) {
    checkWritable();
    publicId_ = id;
  }
  void setSystemId(const qvString& id) {
    checkWritable();
    systemId_ = id;
  }

 protected:
  qvString* valueSlot() override { return &value_; }

 private:
  qvString value_;
  qvString publicId_;
  qvString systemId_;
};
