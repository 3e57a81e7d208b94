// The application model: the root of one forms document. Its children are the models of
// the document (data, configuration, ...), each built by the registered factory whose root
// name the top-level element has; it resolves path expressions from a settable context and
// makes fresh documents in which every factory has placed its root.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/storage.h"
#include "lib/forms/kivofactory.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/som_parser.h"

class KivoAppModelImpl : public KivoModelImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7087;

  // No peer, no children, no factories; a messenger of its own.
  KivoAppModelImpl();
  ~KivoAppModelImpl() override;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoModelImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  KivoArg getScriptProperty(const qvString& name) override;
  void setScriptProperty(const qvString& name, const KivoArg& value) override;
  KivoArg invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count) override;
  void loadChildren(qvDomNode& node, const qvString& generator) override;
  void add(qvDomNode& node, const qvString& generator) override;
  // The application model is never saved as a whole: 29202.
  void preSave() override;
  qvStorage<KivoModelFactory>& factories() override { return factories_; }

  KivoNode resolve(const qvString& expression);
  KivoNodeList resolveAll(const qvString& expression);
  void setContext(const KivoNode& node);
  KivoNode getContext();
  KivoNode newDOM();
  // A factory of a root name already registered replaces it and goes to the end.
  void addFactory(const KivoModelFactory& factory);

  // A forms top element: named "kivo", without namespace or in the forms schema namespace.
  static int isKivoNode(const qvDomNode& node);

 private:
  void loadTopChildren(qvDomNode& top, const qvString& generator);

  qvStorage<KivoModelFactory> factories_{4};
  KivoNode context_;
  std::unique_ptr<KivoSOMParser> parser_;
};

class KivoAppModel : public KivoModel {
 public:
  // A new application model, not a null handle.
  KivoAppModel();
  // A null wrapper gives the null handle; anything but an application model raises 16985.
  explicit KivoAppModel(const qvObjWrap& object);
  KivoAppModel(const KivoAppModel&) = default;
  KivoAppModel& operator=(const KivoAppModel&) = default;
  ~KivoAppModel() override = default;

  bool operator==(const KivoAppModel& o) const { return getObjPtr() == o.getObjPtr(); }
  bool operator!=(const KivoAppModel& o) const { return getObjPtr() != o.getObjPtr(); }

  KivoNode resolve(const qvString& expression) const { return appImpl()->resolve(expression); }
  KivoNodeList resolveAll(const qvString& expression) const { return appImpl()->resolveAll(expression); }
  void setContext(const KivoNode& node) const { appImpl()->setContext(node); }
  KivoNode getContext() const { return appImpl()->getContext(); }
  KivoNode newDOM() const { return appImpl()->newDOM(); }
  void addFactory(const KivoModelFactory& factory) const { appImpl()->addFactory(factory); }
  KivoAppModelImpl* appImpl() const { return static_cast<KivoAppModelImpl*>(nodeImpl()); }

 protected:
  explicit KivoAppModel(KivoAppModelImpl* impl) : KivoModel(impl) {}
};
