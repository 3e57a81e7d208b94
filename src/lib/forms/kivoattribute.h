// Typed attribute values. A value is a handle (KivoAttribute and its kinds) on an immutable,
// shared implementation; each kind converts to and from the attribute's text, and any value
// makes a new value of its own kind from a text (newAttribute), which is how a schema's
// default serves as the parser of an attribute.
#pragma once

#include <cstdint>

#include "lib/core/qvobjimpl.h"
#include "lib/core/qvstring.h"
#include "lib/core/qvunitspan.h"

class KivoAttribute;
class KivoProperty;
class KivoUnitEnum;

class KivoAttributeImpl : public qvObjImpl {
 public:
  static constexpr uint16_t kTypeId = 0x706d;
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvObjImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  // A new value of this kind made from text.
  virtual KivoAttribute newAttribute(const qvString& text) const = 0;
};

class KivoAttribute : public qvObjWrap {
 public:
  KivoAttribute(const KivoAttribute&) = default;
  KivoAttribute& operator=(const KivoAttribute&) = default;
  // A null wrapper stays null; anything but an attribute value raises 16985.
  explicit KivoAttribute(const qvObjWrap& object);
  explicit KivoAttribute(const KivoAttributeImpl* impl) : qvObjWrap(impl) {}
  ~KivoAttribute() override = default;

  operator qvString() const { return toString(); }  // NOLINT: a value reads as its text
  KivoAttribute newAttribute(const qvString& text) const;

 protected:
  KivoAttribute() = default;
  const KivoAttributeImpl* attributeImpl() const { return static_cast<const KivoAttributeImpl*>(getObj()); }
  // Takes the object when it is of the given type, else 16985; a null object gives a null
  // handle when nullAllowed, else 16986.
  void takeTyped(const qvObjWrap& object, uint16_t typeId, int nullAllowed);
};

class KivoBool : public KivoAttribute {
 public:
  static const KivoBool True;
  static const KivoBool False;

  explicit KivoBool(int b);
  // "" and null read as false, "0" false, "1" true; any other text raises 29216.
  explicit KivoBool(const qvString& text);
  explicit KivoBool(const KivoProperty& property);
  KivoBool(const KivoBool&) = default;
  KivoBool& operator=(const KivoBool&) = default;
  ~KivoBool() override = default;

  int getValue() const;
  operator int() const { return getValue(); }  // NOLINT

 private:
  struct Shared {};
  KivoBool(Shared, int value);
};

class KivoInt : public KivoAttribute {
 public:
  explicit KivoInt(int32_t value);
  // A null text is 0; any other text must be a decimal number within int32_t, else 29194.
  explicit KivoInt(const qvString& text);
  explicit KivoInt(const KivoProperty& property);
  KivoInt(const KivoInt&) = default;
  KivoInt& operator=(const KivoInt&) = default;
  ~KivoInt() override = default;

  int32_t getValue() const;
  operator int() const { return getValue(); }  // NOLINT
};

class KivoDouble : public KivoAttribute {
 public:
  KivoDouble(double value, unsigned precision);
  // A null text is 0.0; any other text must be a number as a whole, else 29194.
  KivoDouble(const qvString& text, unsigned precision);
  explicit KivoDouble(const KivoProperty& property);
  KivoDouble(const KivoDouble&) = default;
  KivoDouble& operator=(const KivoDouble&) = default;
  ~KivoDouble() override = default;

  double getValue() const;
  operator double() const { return getValue(); }  // NOLINT
  // Changes the shared value's precision: every handle on it sees the change.
  void setPrecision(unsigned precision);
};

class KivoMeasurement : public KivoAttribute {
 public:
  KivoMeasurement() = default;
  explicit KivoMeasurement(const qvString& text);
  explicit KivoMeasurement(const qvUnitSpan& span);
  explicit KivoMeasurement(const KivoProperty& property);
  KivoMeasurement(const KivoMeasurement&) = default;
  KivoMeasurement& operator=(const KivoMeasurement&) = default;
  ~KivoMeasurement() override = default;

  qvUnitSpan getUnitSpan() const;
  operator qvUnitSpan() const { return getUnitSpan(); }  // NOLINT
  KivoUnitEnum getUnits() const;
  // The length in measures of unit; 0.0 for a unit that is none of the five.
  double getValueAsUnit(const KivoUnitEnum& unit) const;
  // The number as written, in the length's own unit.
  double getValue() const;
};
