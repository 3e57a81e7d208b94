// Data groups and data values: the two node classes of a data model. A group holds groups
// and values; a value carries text and is bound to an element, to an attribute (contains
// "metaData") or to a text node of mixed content. Both mark themselves before a save so
// that loading reads them back as the same kind.
#pragma once

#include <cstdint>

#include "lib/core/name_epoch.h"
#include "lib/forms/kivonode.h"

class KivoDataModelImpl;

class KivoDataGroupImpl : public KivoNodeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7003;

  KivoDataGroupImpl(KivoNodeImpl* parent, const qvDomNode& node, KivoDataModelImpl* model);
  ~KivoDataGroupImpl() override = default;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoNodeImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  void updateFromPeer(qvObjWrap source, qvPeer::eEventType type, const qvString& name, qvObjWrap object) override;
  const qvString& getClassName() const override;
  qvString getName() override;
  void setName(const qvString& name) override;
  int isContainer() const override { return 1; }
  int isValidChild(const qvString& name) override { return isValidElement(name); }
  int isValidChild(const KivoNode& node) override { return isValidChild(node.getClassName()); }
  int isValidElement(const qvString& name) override;
  void insertNode(KivoNode& node, const KivoNode& before) override;
  void appendNode(KivoNode& node, int validate) override;

  void setNameOverride(const qvString& name) {
    override_ = name;
    qvNamesChanged();
  }

 private:
  // The detached data root enters the document with its first child.
  void connectDataRoot();
  qvString override_;
};

class KivoDataValueImpl : public KivoNodeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7002;

  KivoDataValueImpl(KivoNodeImpl* parent, const qvDomNode& node, KivoDataModelImpl* model);
  ~KivoDataValueImpl() override = default;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoNodeImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  void updateFromPeer(qvObjWrap source, qvPeer::eEventType type, const qvString& name, qvObjWrap object) override;
  KivoArg getScriptProperty(const qvString& name) override;
  void setScriptProperty(const qvString& name, const KivoArg& value) override;
  const qvString& getClassName() const override;
  qvString getName() override;
  void setName(const qvString& name) override;
  KivoNode clone(int deep) override;
  int isContainer() const override { return 1; }
  int isValidChild(const qvString& name) override { return isValidElement(name); }
  int isValidChild(const KivoNode& node) override { return isValidChild(node.getClassName()); }
  int isValidElement(const qvString& name) override;

  void singleTextChild(const qvDomNode& node) { single_ = node; }
  const qvDomNode& singleTextChild() const { return single_; }
  qvString getValue();
  void setValue(const qvString& text);
  const qvString& getContains() const;
  void setContains(const qvString& text);
  qvString getContentType() const;
  // Whether the content type is exactly "text/html", without the copies getContentType
  // makes.
  int isContentHtml() const;
  void setContentType(const qvString& text);
  int getMatch() const;
  void setMatch(int match);
  // Whether the value is an element without attributes that holds one text node, as nearly
  // every value of a data file is: then it is no rich text, it matches once and its value
  // is that text (getValue, isContentHtml and getMatch answer so, at more cost).
  int isPlainText() const;

 private:
  KivoDataModelImpl* dataModel() const;

  // What the value contains: "metaData" (an attribute's value) when set, else "data". A
  // byte, not a text: a model holds a value for every field of its document.
  int8_t metaData_ = 0;
  qvDomNode single_;
};

class KivoDataGroup : public KivoNode {
 public:
  KivoDataGroup() = default;
  KivoDataGroup(const KivoDataGroup&) = default;
  KivoDataGroup& operator=(const KivoDataGroup&) = default;
  // A null wrapper gives the null group; anything but a group raises 16985.
  explicit KivoDataGroup(const qvObjWrap& object);
  explicit KivoDataGroup(KivoDataGroupImpl* impl) : KivoNode(impl) {}
  ~KivoDataGroup() override = default;
  KivoObject getInstance(KivoModelImpl* model, qvDomNode& node) override;
  bool operator==(const KivoDataGroup& o) const { return getObjPtr() == o.getObjPtr(); }
  bool operator!=(const KivoDataGroup& o) const { return getObjPtr() != o.getObjPtr(); }
  KivoDataGroupImpl* groupImpl() const { return static_cast<KivoDataGroupImpl*>(nodeImpl()); }
};

class KivoDataValue : public KivoNode {
 public:
  enum KivoMatchType : int32_t { kNone = 0, kOnce = 1, kMany = 2 };

  KivoDataValue() = default;
  KivoDataValue(const KivoDataValue&) = default;
  KivoDataValue& operator=(const KivoDataValue&) = default;
  // A null wrapper gives the null value; anything but a value raises 16985.
  explicit KivoDataValue(const qvObjWrap& object);
  explicit KivoDataValue(KivoDataValueImpl* impl) : KivoNode(impl) {}
  ~KivoDataValue() override = default;
  KivoObject getInstance(KivoModelImpl* model, qvDomNode& node) override;
  bool operator==(const KivoDataValue& o) const { return getObjPtr() == o.getObjPtr(); }
  bool operator!=(const KivoDataValue& o) const { return getObjPtr() != o.getObjPtr(); }

  qvString getValue() const { return valueImpl()->getValue(); }
  void setValue(const qvString& text) const { valueImpl()->setValue(text); }
  qvString getContains() const { return valueImpl()->getContains(); }
  void setContains(const qvString& text) const { valueImpl()->setContains(text); }
  qvString getContentType() const { return valueImpl()->getContentType(); }
  void setContentType(const qvString& text) const { valueImpl()->setContentType(text); }
  KivoMatchType getMatch() const { return static_cast<KivoMatchType>(valueImpl()->getMatch()); }
  void setMatch(KivoMatchType match) const { valueImpl()->setMatch(match); }
  KivoDataValueImpl* valueImpl() const { return static_cast<KivoDataValueImpl*>(nodeImpl()); }
};
