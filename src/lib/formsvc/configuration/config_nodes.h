// Configuration keys and values: the nodes of a configuration model. A key is an element
// that holds other elements (a section such as "common" or "log"); a value is an element
// that holds one text (a setting such as "uri" or "copies"). Both can take what they do not
// specify from a prototype named by "use". Each node carries its element's class name,
// from the grammar or registered while loading, and a validate flag: cleared on nodes whose
// element said validate="0", it lets the node be appended to a key without the grammar's
// check.
//
// A handle made from a class name alone refers to no node: it is the prototype that the
// grammar keeps per class, whose getInstance makes a new node of that class.
#pragma once

#include <cstdint>

#include "lib/core/name_epoch.h"
#include "lib/core/qvstring.h"
#include "lib/forms/proto.h"
#include "lib/formsvc/configuration/config_element.h"

// What keys and values share: the class name and the validate flag.
class KivoConfigurationNodeImpl : public KivoProtoableNodeImpl {
 public:
  KivoConfigurationNodeImpl(KivoNodeImpl* parent, const qvDomNode& node, KivoModelImpl* model,
                            const qvString& className)
      : KivoProtoableNodeImpl(parent, node, model), className_(className) {}

  const qvString& getClassName() const override { return className_; }
  qvString getName() override { return className_; }
  // The copy keeps this node's validate flag.
  KivoNode clone(int deep) override;

  // The class name is the node's name too.
  void setClassName(const qvString& name) {
    className_ = name;
    qvNamesChanged();
  }
  int getValidate() const { return validate_; }
  void setValidate(int flag) { validate_ = flag; }

 private:
  qvString className_;
  int32_t validate_ = 1;
};

class KivoConfigurationKeyImpl : public KivoConfigurationNodeImpl {
 public:
  static constexpr uint16_t kTypeId = kKivoConfigKey;

  KivoConfigurationKeyImpl(KivoNodeImpl* parent, const qvDomNode& node, KivoModelImpl* model,
                           const qvString& className)
      : KivoConfigurationNodeImpl(parent, node, model, className) {}

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoProtoableNodeImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  int isContainer() const override { return 1; }
  // Keys and values only; the child's own validate flag decides whether the grammar checks.
  void appendNode(KivoNode& node, int validate) override;
};

class KivoConfigurationValueImpl : public KivoConfigurationNodeImpl {
 public:
  static constexpr uint16_t kTypeId = kKivoConfigValue;

  KivoConfigurationValueImpl(KivoNodeImpl* parent, const qvDomNode& node, KivoModelImpl* model,
                             const qvString& className)
      : KivoConfigurationNodeImpl(parent, node, model, className) {}

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoProtoableNodeImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  // "value" reads and writes the text; writing an object with an empty name puts the
  // object's node in this value's place.
  KivoArg getScriptProperty(const qvString& name) override;
  void setScriptProperty(const qvString& name, const KivoArg& value) override;

  // The text of the last child when that is a text node, else the empty text.
  qvString getValue();
  // One child: its text is set; none: a text child is made; more: nothing changes.
  void setValue(const qvString& text);
};

class KivoConfigurationKey : public KivoProtoableNode {
 public:
  KivoConfigurationKey() = default;
  // The prototype of a class: refers to no node.
  explicit KivoConfigurationKey(const qvString& className) : className_(className) {}
  // A null wrap gives the null key; anything but a key raises 16985.
  explicit KivoConfigurationKey(const qvObjWrap& object);
  KivoConfigurationKey(const KivoConfigurationKey&) = default;
  KivoConfigurationKey& operator=(const KivoConfigurationKey&) = default;
  ~KivoConfigurationKey() override = default;

  // A new key of the prototype's class bound to `node`, without a parent.
  KivoObject getInstance(KivoModelImpl* model, qvDomNode& node) override;

  void setClassName(const qvString& name) const { keyImpl()->setClassName(name); }
  int getValidate() const { return keyImpl()->getValidate(); }
  void setValidate(int flag) const { keyImpl()->setValidate(flag); }
  KivoConfigurationKeyImpl* keyImpl() const { return static_cast<KivoConfigurationKeyImpl*>(nodeImpl()); }

 protected:
  explicit KivoConfigurationKey(KivoConfigurationKeyImpl* impl);

 private:
  qvString className_;
};

class KivoConfigurationValue : public KivoProtoableNode {
 public:
  KivoConfigurationValue() = default;
  // The prototype of a class: refers to no node.
  explicit KivoConfigurationValue(const qvString& className) : className_(className) {}
  // A null wrap gives the null value; anything but a value raises 16985.
  explicit KivoConfigurationValue(const qvObjWrap& object);
  KivoConfigurationValue(const KivoConfigurationValue&) = default;
  KivoConfigurationValue& operator=(const KivoConfigurationValue&) = default;
  ~KivoConfigurationValue() override = default;

  // A new value of the prototype's class bound to `node`, without a parent.
  KivoObject getInstance(KivoModelImpl* model, qvDomNode& node) override;

  qvString getValue() const { return valueImpl()->getValue(); }
  void setValue(const qvString& text) const { valueImpl()->setValue(text); }
  operator qvString() const { return getValue(); }  // NOLINT: a setting reads as its text
  void setClassName(const qvString& name) const { valueImpl()->setClassName(name); }
  int getValidate() const { return valueImpl()->getValidate(); }
  void setValidate(int flag) const { valueImpl()->setValidate(flag); }
  KivoConfigurationValueImpl* valueImpl() const { return static_cast<KivoConfigurationValueImpl*>(nodeImpl()); }

 private:
  explicit KivoConfigurationValue(KivoConfigurationValueImpl* impl);

  qvString className_;
};
