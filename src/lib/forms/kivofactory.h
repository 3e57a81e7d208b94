// Model factories and model events. A factory knows one kind of model: the root element
// name it recognises, the class name and short cut of the models it builds, and the
// messenger those models report through. A model event carries one change notification
// from a node of a model to the listeners registered with that model; the code that
// changes a model decides when to post and with which event type.
#pragma once

#include <cstdint>

#include "lib/core/qvobjimpl.h"
#include "lib/core/qvstring.h"
#include "lib/dom/qvdom_handles.h"

class KivoModelEvent;
class KivoModelImpl;
class KivoNode;
class qvMessenger;

class KivoModelFactoryImpl : public qvObjImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7088;

  // With a messenger of its own.
  KivoModelFactoryImpl(const qvString& className, const qvString& rootName, const qvString& shortCut);
  KivoModelFactoryImpl(const qvString& className, const qvString& rootName, const qvString& shortCut,
                       const qvMessenger& messenger);
  ~KivoModelFactoryImpl() override;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvObjImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }

  // Whether the node's qualified name is the root name, prefix included.
  virtual int isRootNode(const qvDomNode& node) const;
  // A generic model bound to `node` under `parent`; the caller loads its children.
  virtual KivoModelImpl* newModel(KivoNode& parent, qvDomNode& node);
  virtual qvDomNode createDOM(qvDomNode& parent) = 0;
  virtual qvString rootName() const { return rootName_; }
  virtual int isRootName(const qvString& text) const;
  // The base knows no options: 29204 with the name.
  virtual void setOption(const qvString& name, const qvString& value, int flag);

  const qvString& className() const { return className_; }
  const qvString& shortCut() const { return shortCut_; }
  qvMessenger getMessenger() const;

 protected:
  // The names are copied; the copy gets a messenger of its own.
  KivoModelFactoryImpl(const KivoModelFactoryImpl& other);
  // Copies the names; the messenger stays.
  KivoModelFactoryImpl& operator=(const KivoModelFactoryImpl& other);

 private:
  qvString className_;
  qvString rootName_;
  qvString shortCut_;
  // A qvMessenger; made when first asked for when none was given.
  mutable qvObjWrap messenger_;
};

class KivoModelFactory : public qvObjWrap {
 public:
  KivoModelFactory();
  // A null wrapper gives the null factory; anything but a factory raises 16985.
  explicit KivoModelFactory(const qvObjWrap& object);
  // Factories are made by constructing an implementation: 29202.
  KivoModelFactory(const qvString& className, const qvString& rootName, const qvString& shortCut);
  explicit KivoModelFactory(KivoModelFactoryImpl* impl);
  KivoModelFactory(const KivoModelFactory&) = default;
  KivoModelFactory& operator=(const KivoModelFactory&) = default;
  ~KivoModelFactory() override = default;

  int isRootNode(const qvDomNode& node) const { return factoryImpl()->isRootNode(node); }
  KivoModelImpl* newModel(KivoNode& parent, qvDomNode& node) const { return factoryImpl()->newModel(parent, node); }
  qvDomNode createDOM(qvDomNode& parent) const { return factoryImpl()->createDOM(parent); }
  qvString rootName() const { return factoryImpl()->rootName(); }
  void setOption(const qvString& name, const qvString& value, int flag) const {
    factoryImpl()->setOption(name, value, flag);
  }
  // 16986 for the null factory.
  KivoModelFactoryImpl* factoryImpl() const {
    return static_cast<KivoModelFactoryImpl*>(const_cast<qvObjImpl*>(getObj()));
  }
};

class KivoModelEvent : public qvObjWrap {
 public:
  // The kinds of change; the code that posts an event chooses one.
  enum eKivoModelEventType : int32_t {
    kNone = 0,
    kNodeAdded = 1,
    kNodeRemoved = 2,
    kValueChanged = 3,
    kAttributeChanged = 4,
    kLoaded = 5,
    kCustom = 100
  };

  KivoModelEvent() = default;
  KivoModelEvent(const qvObjWrap& source, eKivoModelEventType type, const qvString& name, const qvObjWrap& arg);
  // A null wrapper gives the null event; anything but an event raises 16985.
  explicit KivoModelEvent(const qvObjWrap& object);
  KivoModelEvent(const KivoModelEvent&) = default;
  KivoModelEvent& operator=(const KivoModelEvent&) = default;
  ~KivoModelEvent() override = default;

  eKivoModelEventType getType() const;
  const qvString& getName() const;
  qvObjWrap getSource() const;
  qvObjWrap getArg() const;

 private:
  static void getInstance(KivoModelEvent& event, const qvObjWrap& source, eKivoModelEventType type,
                          const qvString& name, const qvObjWrap& arg);
};

class KivoModelEventImpl : public qvObjImpl {
 public:
  static constexpr uint16_t kTypeId = 0x706c;
  KivoModelEventImpl(KivoModelEvent::eKivoModelEventType type, const qvString& name, const qvObjWrap& arg,
                     const qvObjWrap& source)
      : type_(type), name_(name), arg_(arg), source_(source) {}
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvObjImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }

 private:
  friend class KivoModelEvent;
  KivoModelEvent::eKivoModelEventType type_;
  qvString name_;
  qvObjWrap arg_;
  qvObjWrap source_;
};

class KivoEventListener {
 public:
  KivoEventListener() = default;
  virtual ~KivoEventListener() = default;
  virtual void handleKivoModelEvent(const KivoModelEvent& event) = 0;

 protected:
  KivoEventListener(const KivoEventListener&) = default;
  KivoEventListener& operator=(const KivoEventListener&) = default;
};
