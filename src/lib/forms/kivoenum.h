// Attribute values that hold a word: the free string KivoString and the enumerations. An
// enumeration's value is always one of its static handles, one shared implementation per
// word, so two values of one word are the same object and compare equal as handles.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"
#include "lib/forms/kivoattribute.h"

class KivoProperty;

// The implementation of a word value: its text, fixed at construction.
class KivoWordImpl : public KivoAttributeImpl {
 public:
  explicit KivoWordImpl(const qvString& text) : text_(text) {}
  qvString toString() const override { return text_; }
  const qvString& text() const { return text_; }

 private:
  qvThreadSafeString text_;
};

// An enumeration's implementation: its own type id, and words read back as its handle kind.
template <uint16_t Id, class Handle>
class KivoEnumImpl : public KivoWordImpl {
 public:
  static constexpr uint16_t kTypeId = Id;
  using KivoWordImpl::KivoWordImpl;
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoWordImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  KivoAttribute newAttribute(const qvString& text) const override { return Handle(text); }
};

class KivoPitchEnum;
class KivoSelectEnum;
class KivoUnitEnum;
class KivoUseTypeEnum;
using KivoPitchEnumImpl = KivoEnumImpl<0x7075, KivoPitchEnum>;
using KivoSelectEnumImpl = KivoEnumImpl<0x7074, KivoSelectEnum>;
using KivoUnitEnumImpl = KivoEnumImpl<0x7072, KivoUnitEnum>;
using KivoUseTypeEnumImpl = KivoEnumImpl<0x7071, KivoUseTypeEnum>;

// Construction from a text takes the static handle whose word equals it case-sensitively
// and raises 29216 (the text, the attribute's name) when none does; construction from a
// property raises 16985 unless it holds a value of the enumeration.
class KivoPitchEnum : public KivoAttribute {
 public:
  static const KivoPitchEnum FIXED, VARIABLE;
  KivoPitchEnum();
  explicit KivoPitchEnum(const qvString& text);
  explicit KivoPitchEnum(const KivoProperty& property);
  KivoPitchEnum(const KivoPitchEnum&) = default;
  KivoPitchEnum& operator=(const KivoPitchEnum&) = default;
  ~KivoPitchEnum() override = default;

 private:
  explicit KivoPitchEnum(KivoPitchEnumImpl* impl) : KivoAttribute(impl) {}
};

class KivoSelectEnum : public KivoAttribute {
 public:
  static const KivoSelectEnum IMPLICITLINK, EMBED, EXPLICITLINK;
  KivoSelectEnum();
  explicit KivoSelectEnum(const qvString& text);
  explicit KivoSelectEnum(const KivoProperty& property);
  KivoSelectEnum(const KivoSelectEnum&) = default;
  KivoSelectEnum& operator=(const KivoSelectEnum&) = default;
  ~KivoSelectEnum() override = default;

 private:
  explicit KivoSelectEnum(KivoSelectEnumImpl* impl) : KivoAttribute(impl) {}
};

// The empty text is POINT.
class KivoUnitEnum : public KivoAttribute {
 public:
  static const KivoUnitEnum POINT, CENTIMETER, INCH, MILLIMETER, MILLIPOINT;
  KivoUnitEnum();
  explicit KivoUnitEnum(const qvString& text);
  explicit KivoUnitEnum(const KivoProperty& property);
  KivoUnitEnum(const KivoUnitEnum&) = default;
  KivoUnitEnum& operator=(const KivoUnitEnum&) = default;
  ~KivoUnitEnum() override = default;

 private:
  explicit KivoUnitEnum(KivoUnitEnumImpl* impl) : KivoAttribute(impl) {}
};

// The empty text is BYVAL, the default.
class KivoUseTypeEnum : public KivoAttribute {
 public:
  static const KivoUseTypeEnum BYREF, BYVAL;
  KivoUseTypeEnum();
  explicit KivoUseTypeEnum(const qvString& text);
  explicit KivoUseTypeEnum(const KivoProperty& property);
  KivoUseTypeEnum(const KivoUseTypeEnum&) = default;
  KivoUseTypeEnum& operator=(const KivoUseTypeEnum&) = default;
  ~KivoUseTypeEnum() override = default;

 private:
  explicit KivoUseTypeEnum(KivoUseTypeEnumImpl* impl) : KivoAttribute(impl) {}
};

// A free text. An empty text read through newAttribute keeps this value's text, so an
// attribute written empty keeps the schema's default.
class KivoStringImpl : public KivoWordImpl {
 public:
  using KivoWordImpl::KivoWordImpl;
  KivoAttribute newAttribute(const qvString& text) const override;
};

class KivoString : public KivoAttribute {
 public:
  explicit KivoString(const qvString& text);
  // Any attribute value; 16985 for anything else.
  explicit KivoString(const KivoProperty& property);
  KivoString(const KivoString&) = default;
  KivoString& operator=(const KivoString&) = default;
  ~KivoString() override = default;

 protected:
  KivoString() = default;
};
