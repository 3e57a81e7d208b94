// The enumerations' static handles (one implementation per word, made at load) and the
// match of a text to a word; KivoString.
#include <initializer_list>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivoproperty.h"
#include "lib/forms/message_ids.h"

// Each handle holds the one implementation of its word for the life of the program. The default
// constructors below copy these handles, so a static object in another source file must not
// construct an enumeration during load: the order of initialisation between source files is not
// fixed.
const KivoPitchEnum KivoPitchEnum::FIXED(new KivoPitchEnumImpl(u"fixed"));
const KivoPitchEnum KivoPitchEnum::VARIABLE(new KivoPitchEnumImpl(u"variable"));
const KivoSelectEnum KivoSelectEnum::IMPLICITLINK(new KivoSelectEnumImpl(u"implicitLink"));
const KivoSelectEnum KivoSelectEnum::EMBED(new KivoSelectEnumImpl(u"embed"));
const KivoSelectEnum KivoSelectEnum::EXPLICITLINK(new KivoSelectEnumImpl(u"explicitLink"));
const KivoUnitEnum KivoUnitEnum::POINT(new KivoUnitEnumImpl(u"pt"));
const KivoUnitEnum KivoUnitEnum::CENTIMETER(new KivoUnitEnumImpl(u"cm"));
const KivoUnitEnum KivoUnitEnum::INCH(new KivoUnitEnumImpl(u"in"));
const KivoUnitEnum KivoUnitEnum::MILLIMETER(new KivoUnitEnumImpl(u"mm"));
const KivoUnitEnum KivoUnitEnum::MILLIPOINT(new KivoUnitEnumImpl(u"mp"));
const KivoUseTypeEnum KivoUseTypeEnum::BYREF(new KivoUseTypeEnumImpl(u"byRef"));
const KivoUseTypeEnum KivoUseTypeEnum::BYVAL(new KivoUseTypeEnumImpl(u"byVal"));

namespace {

// The word equal to text (case counts), tried in order; forEmpty answers a text of length 0
// where the enumeration has such a rule.
const KivoAttribute& matchEnumWord(const qvString& text, std::initializer_list<const KivoAttribute*> words,
                                   const KivoAttribute* forEmpty, const qvString& attributeName) {
  // With forEmpty null, an empty text goes on to the comparison, matches no word and raises: "" is
  // POINT for units but an error for a pitch.
  if (forEmpty && text.IsEmpty()) return *forEmpty;
  // A null text skips the comparison and ends in the throw. The result is a reference to the
  // static handle, so the constructor that copies it shares the word's implementation; returning a
  // newly built value would break equality by handle.
  if (!text.IsNull())
    for (const KivoAttribute* word : words)
      if (qvString(*word).CompareCase(text) == 0) return *word;
  QvExThrow(qvFormat(KivoMsg::kBadWord, text) << attributeName);
}

// Built on the first call and kept. It only names the attribute in the message of a failed match.
const qvString& unitsName() {
  static const qvThreadSafeString kUnits(u" Units");
  return kUnits;
}

}  // namespace

KivoPitchEnum::KivoPitchEnum() : KivoAttribute(FIXED) {}
KivoPitchEnum::KivoPitchEnum(const qvString& text)
    : KivoAttribute(matchEnumWord(text, {&FIXED, &VARIABLE}, nullptr, Kivo::pitchTag())) {}
// The 0 refuses a null property with 16986, so an enumeration built this way has a value.
KivoPitchEnum::KivoPitchEnum(const KivoProperty& property) { takeTyped(property, KivoPitchEnumImpl::kTypeId, 0); }

KivoSelectEnum::KivoSelectEnum() : KivoAttribute(IMPLICITLINK) {}
KivoSelectEnum::KivoSelectEnum(const qvString& text)
    : KivoAttribute(matchEnumWord(text, {&IMPLICITLINK, &EMBED, &EXPLICITLINK}, nullptr, Kivo::selectTag())) {}
KivoSelectEnum::KivoSelectEnum(const KivoProperty& property) { takeTyped(property, KivoSelectEnumImpl::kTypeId, 0); }

KivoUnitEnum::KivoUnitEnum() : KivoAttribute(POINT) {}
// "mm" fails against "pt", "cm" and "in" and then takes MILLIMETER; "MM" matches nothing and
// raises 29216.
KivoUnitEnum::KivoUnitEnum(const qvString& text)
    : KivoAttribute(matchEnumWord(text, {&POINT, &CENTIMETER, &INCH, &MILLIMETER, &MILLIPOINT}, &POINT, unitsName())) {}
KivoUnitEnum::KivoUnitEnum(const KivoProperty& property) { takeTyped(property, KivoUnitEnumImpl::kTypeId, 0); }

KivoUseTypeEnum::KivoUseTypeEnum() : KivoAttribute(BYVAL) {}
KivoUseTypeEnum::KivoUseTypeEnum(const qvString& text)
    : KivoAttribute(matchEnumWord(text, {&BYREF, &BYVAL}, &BYVAL, Kivo::useTypeTag())) {}
KivoUseTypeEnum::KivoUseTypeEnum(const KivoProperty& property) { takeTyped(property, KivoUseTypeEnumImpl::kTypeId, 0); }

// Makes a new implementation each time, so unlike the enumerations two strings of one text are not
// the same object.
KivoString::KivoString(const qvString& text) : KivoAttribute(new KivoStringImpl(text)) {}

// The base type id admits each kind of value, and the object is taken as it is, not converted to a
// string. The handle may therefore sit on a KivoIntImpl, so never cast attributeImpl() to
// KivoStringImpl here.
KivoString::KivoString(const KivoProperty& property) { takeTyped(property, KivoAttributeImpl::kTypeId, 0); }

KivoAttribute KivoStringImpl::newAttribute(const qvString& text) const {
  // The parameter hides the member function text(), hence this->. A value holding "default" gives
  // "default" for an empty text and "a" for "a".
  return KivoString(text.IsEmpty() ? this->text() : text);
}

int KivoProperty::isAttribute() const { return IsDerivedFrom(KivoAttributeImpl::kTypeId); }
