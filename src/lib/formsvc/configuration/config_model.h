// The configuration model: the forms model of the "config" part of a configuration document
// (kind "kci"), a tree of keys and values checked against the configuration grammar, and
// its factory, which an application model uses to recognise "config" elements.
//
// Loading never raises on bad input: elements and attributes outside the grammar, and any
// error raised while one element loads, go into the model's error list and loading goes on
// with the next element. Merging lays another model over this one: single settings are
// overwritten, repeatable ones and repeatable sections are added.
#pragma once

#include <cstdint>

#include "lib/core/objlist.h"
#include "lib/core/qvstring.h"
#include "lib/forms/kivofactory.h"
#include "lib/forms/kivomessaging.h"
#include "lib/forms/kivomodel.h"
#include "lib/formsvc/configuration/config_nodes.h"

class KivoAppModel;

class KivoConfigurationModelImpl : public KivoModelImpl {
 public:
  static constexpr uint16_t kTypeId = kKivoConfigRoot;

  KivoConfigurationModelImpl(KivoNodeImpl* parent, const qvDomNode& node);
  KivoConfigurationModelImpl(KivoNodeImpl* parent, const qvDomNode& node, const qvMessenger& messenger);
  ~KivoConfigurationModelImpl() override = default;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoModelImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  // Before the document is written the root declares the configuration namespace.
  void updateFromPeer(qvObjWrap source, qvPeer::eEventType type, const qvString& name, qvObjWrap object) override;
  KivoArg getScriptProperty(const qvString& name) override;
  void setScriptProperty(const qvString& name, const KivoArg& value) override;
  // "createNode" (class name, optional name) and "getConfigurationModel" (application model).
  KivoArg invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count) override;
  // The "proto" children, in order.
  qvObjArrayList getProtos() override;
  void loadNode(KivoNodeImpl* parent, qvDomNode& node, const qvString& name) override;
  void loadChildren(qvDomNode& node, const qvString& name) override;
  // A new node of a grammar class with an element of its own, or the null node.
  KivoNode createNode(const qvString& className, const qvString& name) override;
  KivoStringList getClassNames() override;
  qvString getNS() override;
  const KivoSchema& getSchema() const override;
  const qvString& getDefaultLeafClassName(int isLast, const qvString& name) const override;

  const qvString& getContext() const { return context_; }
  void setContext(const qvString& context) { context_ = context; }
  void mergeModel(KivoConfigurationModelImpl* other);

 private:
  // Loads one element or text; answers the node made, or null when nothing more of the
  // DOM node is to be loaded.
  KivoNodeImpl* loadOne(KivoNodeImpl* parent, qvDomNode& node);
  KivoNodeImpl* loadUnchecked(KivoNodeImpl* parent, qvDomNode& node);
  KivoNodeImpl* loadChecked(KivoNodeImpl* parent, qvDomNode& node);
  // Gives an empty value of a class with a default its default text.
  void addDefaultText(KivoNodeImpl* value);
  void mergeValue(KivoConfigurationValueImpl* value);
  // A deep copy of the node (a repeatable key, or a setting outside the grammar that this
  // model lacks) appended under the node at its parent's path.
  void mergeCopy(KivoConfigurationNodeImpl* node);

  qvString context_;
};

class KivoConfigurationModel : public KivoModel {
 public:
  KivoConfigurationModel() = default;
  // A null wrap gives the null model; anything but a configuration model raises 16985.
  explicit KivoConfigurationModel(const qvObjWrap& object);
  KivoConfigurationModel(const KivoConfigurationModel&) = default;
  KivoConfigurationModel& operator=(const KivoConfigurationModel&) = default;
  ~KivoConfigurationModel() override = default;

  // A new model bound to `node`, without a parent.
  KivoObject getInstance(KivoModelImpl* model, qvDomNode& node) override;

  // The last child of the application model whose class name is "config", or the null model.
  static KivoConfigurationModel getConfigurationModel(KivoAppModel appModel);
  // The configuration namespace, written on the root element when the document is saved.
  static const qvString& configurationNS();

  KivoNode createNode(const qvString& className, const qvString& name) const {
    return configImpl()->createNode(className, name);
  }
  // Lays `other` over this model and appends its errors to this model's; a null `other`
  // merges nothing.
  void mergeModel(KivoConfigurationModel& other) const;
  KivoConfigurationModelImpl* configImpl() const { return static_cast<KivoConfigurationModelImpl*>(nodeImpl()); }

 protected:
  explicit KivoConfigurationModel(KivoConfigurationModelImpl* impl) : KivoModel(impl) {}
};

class KivoConfigurationModelFactoryImpl : public KivoModelFactoryImpl {
 public:
  static constexpr uint16_t kTypeId = 0x8003;

  // With a messenger of its own and no context.
  KivoConfigurationModelFactoryImpl();
  KivoConfigurationModelFactoryImpl(const qvMessenger& messenger, const qvString& context);
  ~KivoConfigurationModelFactoryImpl() override = default;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoModelFactoryImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  // A new model bound to `node` under `parent`, with the factory's messenger and context.
  KivoModelImpl* newModel(KivoNode& parent, qvDomNode& node) override;
  // An element "config" without namespace, appended to `node`.
  qvDomNode createDOM(qvDomNode& node) override;

  const qvString& getContext() const { return context_; }

 private:
  qvString context_;
};

class KivoConfigurationModelFactory : public KivoModelFactory {
 public:
  // A factory with a new messenger.
  KivoConfigurationModelFactory();
  KivoConfigurationModelFactory(const qvMessenger& messenger, const qvString& context);
  KivoConfigurationModelFactory(const KivoConfigurationModelFactory&) = default;
  KivoConfigurationModelFactory& operator=(const KivoConfigurationModelFactory&) = default;
  ~KivoConfigurationModelFactory() override = default;
};
