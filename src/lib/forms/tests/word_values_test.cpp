// Enumerations, free strings and properties.
#include <gtest/gtest.h>

#include <functional>

#include "lib/forms/kivo.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivoproperty.h"
#include "lib/forms/tests/raised.h"

namespace {

// Checks how attribute values are made from text and how a property's content is converted back to
// a typed value. Words go through the enumeration constructors or newAttribute, and kivoRaised
// turns a raised error into an id and a text to compare. The property tests wrap an enumeration
// value, a free string and this class, which answers to the node type id so that a property takes
// it for an element without a DOM or a model behind it.
class NodeLike : public qvObjImpl {
 public:
  int IsDerivedFrom(uint16_t t) const override { return t == KivoProperty::kNodeTypeId || qvObjImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return KivoProperty::kNodeTypeId; }
};

// Matching is by exact case: "byRef" is a use type and "byref" is an error. Empty text gives the
// default for units and use types, but is refused for pitch and select.
TEST(KivoEnums, WordsFromText) {
  const struct {
    const char* what;
    std::function<KivoAttribute()> make;
    const KivoAttribute* shares;  // the static it must share; null when an error is expected
    const char* argument;         // the name in the error
  } cases[] = {
      {"unit empty", [] { return KivoUnitEnum(qvString(u"")); }, &KivoUnitEnum::POINT, nullptr},
      {"unit PT", [] { return KivoUnitEnum(qvString(u"PT")); }, nullptr, " Units"},
      {"unit mm", [] { return KivoUnitEnum(qvString(u"mm")); }, &KivoUnitEnum::MILLIMETER, nullptr},
      {"use type empty", [] { return KivoUseTypeEnum(qvString(u"")); }, &KivoUseTypeEnum::BYVAL, nullptr},
      {"use type byRef", [] { return KivoUseTypeEnum(qvString(u"byRef")); }, &KivoUseTypeEnum::BYREF, nullptr},
      {"use type byref", [] { return KivoUseTypeEnum(qvString(u"byref")); }, nullptr, "useType"},
      {"pitch empty", [] { return KivoPitchEnum(qvString(u"")); }, nullptr, "pitch"},
      {"pitch variable", [] { return KivoPitchEnum(qvString(u"variable")); }, &KivoPitchEnum::VARIABLE, nullptr},
      {"select empty", [] { return KivoSelectEnum(qvString(u"")); }, nullptr, "select"},
      {"select embed", [] { return KivoSelectEnum(qvString(u"embed")); }, &KivoSelectEnum::EMBED, nullptr},
      {"select through newAttribute", [] { return KivoSelectEnum().newAttribute(u"explicitLink"); },
       &KivoSelectEnum::EXPLICITLINK, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as a value that no row expects, so an assignment that did not happen cannot pass for
    // a match.
    KivoAttribute got = KivoBool::False;
    const KivoRaised r = kivoRaised([&] { got = c.make(); });
    if (c.shares) {
      EXPECT_EQ(r.id, 0) << r.text;
      EXPECT_EQ(got, *c.shares);
      EXPECT_EQ(kivoText(qvString(got)), kivoText(qvString(*c.shares)));
    } else {
      EXPECT_EQ(r.id, 29216);
      EXPECT_NE(r.text.find(c.argument), std::string::npos) << r.text;
    }
  }
  EXPECT_NE(kivoRaised([] { KivoUnitEnum(qvString(u"PT")); }).text.find("\"PT\""), std::string::npos);
  EXPECT_EQ(kivoText(qvString(KivoSelectEnum::EMBED)), "embed");
  // The default constructor gives FIXED even though the empty text is refused, so the two ways of
  // making a pitch must be kept apart.
  EXPECT_EQ(KivoPitchEnum(), KivoPitchEnum::FIXED);
  EXPECT_EQ(KivoUseTypeEnum(), KivoUseTypeEnum::BYVAL);
}

TEST(KivoString, EmptyTextKeepsTheDefault) {
  const KivoString defaultValue(u"Courier");
  EXPECT_EQ(kivoText(qvString(defaultValue.newAttribute(u""))), "Courier");
  // A null string and an empty one are different states, and both must leave the default in place.
  qvString null;
  null.SetNull(1);
  EXPECT_EQ(kivoText(qvString(defaultValue.newAttribute(null))), "Courier");
  const KivoAttribute other = defaultValue.newAttribute(u"Arial");
  EXPECT_EQ(kivoText(qvString(other)), "Arial");
  EXPECT_NE(other, defaultValue);
  EXPECT_EQ(other.Type(), KivoAttributeImpl::kTypeId);
}

TEST(KivoProperty, TypeChecks) {
  const KivoProperty pitch{qvObjWrap(KivoPitchEnum::VARIABLE)};
  const KivoProperty text{qvObjWrap(KivoString(u"fixed"))};
  const KivoProperty node{qvObjWrap(new NodeLike)};
  EXPECT_EQ(KivoPitchEnum(pitch), KivoPitchEnum::VARIABLE);
  EXPECT_EQ(kivoText(qvString(KivoString(pitch))), "variable");
  // The type of the object decides, not its text: "fixed" as a free string is no pitch, while a
  // pitch does read as a string. The braces matter, because KivoPitchEnum(text); would declare a
  // new variable called text and convert nothing.
  EXPECT_EQ(kivoRaised([&] { KivoPitchEnum{text}; }).id, 16985);
  EXPECT_EQ(kivoRaised([&] { KivoUnitEnum{pitch}; }).id, 16985);
  EXPECT_EQ(kivoRaised([&] { KivoString{node}; }).id, 16985);
  EXPECT_EQ(kivoRaised([&] { KivoSelectEnum{node}; }).id, 16985);
  // Unequal answers mean that each property is exactly one of the two kinds.
  for (const KivoProperty* p : {&pitch, &text, &node}) EXPECT_NE(p->isElement(), p->isAttribute());
  EXPECT_TRUE(node.isElement());
  EXPECT_TRUE(text.isAttribute());
  // A property with no object in it is neither kind, so asking raises 16986 and not the 16985 of a
  // wrong type.
  EXPECT_EQ(kivoRaised([] { KivoProperty(qvObjWrap()).isAttribute(); }).id, 16986);
}

}  // namespace
