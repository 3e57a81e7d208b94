// The implementations behind the numeric and length values: immutable once made, except a
// double's precision.
#pragma once

#include <cstdint>

#include "lib/forms/kivoattribute.h"

class KivoBoolImpl : public KivoAttributeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x706f;
  // Any nonzero value is stored as 1, so 5 and 1 give equal values.
  explicit KivoBoolImpl(int value) : value_(value != 0) {}
  // Answers for its own id, then asks the base. Without the base call, isAttribute and
  // KivoString's construction from a property would refuse a boolean.
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoAttributeImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  qvString toString() const override;
  KivoAttribute newAttribute(const qvString& text) const override;
  int value() const { return value_; }

 private:
  int value_;
};

class KivoIntImpl : public KivoAttributeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7070;
  explicit KivoIntImpl(int32_t value) : value_(value) {}
  // Accepts 0x7070 and the ids of its bases but not 0x7073, so a property holding an integer
  // cannot be taken as a KivoDouble.
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoAttributeImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  qvString toString() const override;
  KivoAttribute newAttribute(const qvString& text) const override;
  int32_t value() const { return value_; }

 private:
  int32_t value_;
};

class KivoDoubleImpl : public KivoAttributeImpl {
 public:
  // takeTyped checks this id before KivoDouble casts the object to this class, so no other
  // implementation may use the same number.
  static constexpr uint16_t kTypeId = 0x7073;
  // Decimals printed by values made from text.
  static constexpr unsigned kTextPrecision = 8;
  KivoDoubleImpl(double value, unsigned precision) : value_(value), precision_(precision) {}
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoAttributeImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  qvString toString() const override;
  KivoAttribute newAttribute(const qvString& text) const override;
  double value() const { return value_; }
  // The one change allowed after construction, reached through KivoDouble::setPrecision.
  void precision(unsigned p) { precision_ = p; }

 private:
  double value_;
  // Used when toString writes the number; value_ is never rounded to it.
  uint32_t precision_;
};

class KivoMeasurementImpl : public KivoAttributeImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7066;
  explicit KivoMeasurementImpl(const qvUnitSpan& span) : span_(span) {}
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoAttributeImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  qvString toString() const override;
  KivoAttribute newAttribute(const qvString& text) const override;
  // Refers to the member, so it is valid only while this implementation lives;
  // KivoMeasurement::getUnitSpan returns a copy instead.
  const qvUnitSpan& span() const { return span_; }

 private:
  // Kept in the unit it was made with, from which getUnits and getValue work; conversions are
  // computed on each request and not stored.
  qvUnitSpan span_;
};
