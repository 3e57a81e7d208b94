// What the barcode classes share, written once. qvBcWidthFrame is the measuring and
// drawing frame of the varying-width symbologies over their Draw: Width() and Height()
// are a pass without environment, GfxDraw a pass centred on Width(). qvBcKind makes a
// class concrete: its type id, a new default object for archive reading, derivation by
// type id, a copy of the same class, and comparison and assignment as the element tables'
// base defines them; a concrete class derives from qvBcKind<itself, its symbology base,
// its type id> and adds its constructors.
#pragma once

#include <cstdint>

#include "lib/textlayout/bc_base.h"
#include "lib/textlayout/bc_field.h"
#include "lib/textlayout/bc_symbol_steps.h"

template <class Base>
class qvBcWidthFrame : public Base {
 public:
  void GfxDraw(qvGfxEnv& env) override { Draw(&env, Width(), nullptr); }
  qvUnitSpan Width() override { return qvbc::Measure(*this).X(); }
  qvUnitSpan Height() override { return qvbc::Measure(*this).Y(); }
  // Draws (with an environment) and measures the symbol; the text is centred on width.
  virtual void Draw(qvGfxEnv* env, const qvUnitSpan& width, qvCoordPair* extent) = 0;

 protected:
  using Base::Base;
  qvBcWidthFrame() = default;
  qvBcWidthFrame(const qvBcWidthFrame&) = default;
  qvBcWidthFrame& operator=(const qvBcWidthFrame&) = default;
};

template <class Self, class Base, uint16_t kId>
class qvBcKind : public Base {
 public:
  static constexpr uint16_t kTypeId = kId;

  qvObj* NewInstance() const override { return new Self(); }
  uint16_t Type() const override { return kId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kId || Base::IsDerivedFrom(t); }
  qvBarcode* Clone() const override { return new Self(static_cast<const Self&>(*this)); }

  bool operator==(const qvBcKind& o) const { return Base::operator==(o); }
  bool operator!=(const qvBcKind& o) const { return !(*this == o); }

 protected:
  using Base::Base;
  qvBcKind() = default;
  qvBcKind(const qvBcKind&) = default;
  qvBcKind& operator=(const qvBcKind&) = default;
};

// The public constructors of a concrete class whose defaults are made by its base's
// constructor from the arguments given: a default object, one with its data as plain or
// rich text, and the prototype (a blank object entered in the type registry).
#define QV_BC_CONSTRUCTORS(Class, ...)                                                 \
  Class() : qvBcKind(__VA_ARGS__) {}                                                   \
  explicit Class(const qvString& data) : Class() { qvbc::ReplaceText(*this->Field(), data); } \
  explicit Class(const qvTextStream& data) : Class() { qvbc::AssignText(*this->Field(), data); } \
  explicit Class(const qvRegObj&) : qvBcKind() { qvObj::Register(this); }
