// KivoObject and KivoObjectImpl: the handle and implementation bases of every object a
// script can touch. An object has a class name (a vocabulary constant) and answers reading
// a property, writing a property and calling a function by name with KivoArg values.
// Subclasses answer their own names first and hand every other name to the base, which
// refuses it with the class name and the name asked for.
#pragma once

#include <cstdint>

#include "lib/core/qvobjimpl.h"
#include "lib/core/qvstring.h"
#include "lib/platform/peer.h"

class KivoArg;
class KivoModelImpl;
class qvDomNode;

class KivoObjectImpl : public qvPeerImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7065;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvPeerImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }

  // "className" reads the class name; every other name is refused.
  virtual KivoArg getScriptProperty(const qvString& name);
  // Nothing can be written here, "className" included.
  virtual void setScriptProperty(const qvString& name, const KivoArg& value);
  virtual KivoArg invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count);
  virtual const qvString& getClassName() const = 0;

  // Same class only when the names share one character block: a vocabulary name, not an
  // equal text built elsewhere.
  int isSameClass(const qvString& name) const { return getClassName().SharesImpl(name); }
  int isSameClass(const KivoObjectImpl& other) const { return isSameClass(other.getClassName()); }
};

class KivoObject : public qvPeer {
 public:
  KivoObject() = default;
  KivoObject(const KivoObject&) = default;
  KivoObject& operator=(const KivoObject&) = default;
  // A null wrapper gives the null object; anything but a scriptable object raises 16985.
  explicit KivoObject(const qvObjWrap& object);
  ~KivoObject() override = default;

  // A new implementation of this handle's class bound to `node` in `model`: how a schema
  // registry makes the node of a class from a prototype handle. The base answers the null
  // object.
  virtual KivoObject getInstance(KivoModelImpl* model, qvDomNode& node);

  KivoArg getScriptProperty(const qvString& name);
  void setScriptProperty(const qvString& name, const KivoArg& value);
  KivoArg invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count);
  const qvString& getClassName() const { return impl()->getClassName(); }
  int isSameClass(const qvString& name) const { return impl()->isSameClass(name); }
  int isSameClass(const KivoObject& other) const { return impl()->isSameClass(*other.impl()); }

 protected:
  explicit KivoObject(KivoObjectImpl* impl) : qvPeer(impl) {}
  KivoObjectImpl* impl() const { return static_cast<KivoObjectImpl*>(const_cast<qvObjImpl*>(getObj())); }
};
