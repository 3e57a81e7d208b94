// KivoDouble and KivoMeasurement: decimal values and lengths. Their texts are written and
// read with "." under any locale (KivoClassicNumbers). A length that its unit cannot hold,
// read from a text or converted to another unit, is this library's 29194 (a number that
// does not fit), not the utility library's unit error.
#include "lib/core/qvexception.h"
#include "lib/core/qvunitspan.h"
#include "lib/forms/classic_numbers.h"
#include "lib/forms/kivoattributeimpl.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivoproperty.h"
#include "lib/forms/message_ids.h"

namespace {

// A null text returns 0.0 before any parse, so only a text that is present has to pass Number. The
// KivoClassicNumbers object must stay in scope across the Number call, since it is what makes "."
// the decimal separator there.
double doubleFromText(const qvString& text) {
  if (text.IsNull()) return 0.0;
  const KivoClassicNumbers classic;
  double value = 0;
  if (!text.Number(&value)) QvExThrow(KivoMsg::kNotANumberOrKind);
  return value;
}

// What `make` gives; a unit error of the length classes becomes 29194.
template <class Make>
auto measured(Make make) -> decltype(make()) {
  // Only kUnitError falls out of the handler and reaches the throw below; any other qvExFull
  // leaves unchanged through the bare rethrow.
  try {
    return make();
  } catch (const qvExFull& error) {
    if (error.FirstResId() != qvUnitSpan::kUnitError) throw;
  }
  QvExThrow(KivoMsg::kNotANumberOrKind);
}

}  // namespace

KivoDouble::KivoDouble(double value, unsigned precision) : KivoAttribute(new KivoDoubleImpl(value, precision)) {}

KivoDouble::KivoDouble(const qvString& text, unsigned precision)
    : KivoAttribute(new KivoDoubleImpl(doubleFromText(text), precision)) {}

// The last argument 1 lets a null property give a null handle, where the enumerations pass 0 and
// raise 16986.
KivoDouble::KivoDouble(const KivoProperty& property) { takeTyped(property, KivoDoubleImpl::kTypeId, 1); }

double KivoDouble::getValue() const { return static_cast<const KivoDoubleImpl*>(attributeImpl())->value(); }

void KivoDouble::setPrecision(unsigned precision) {
  // No new implementation is made: the const of attributeImpl() is cast away and precision_
  // changes in place. The number itself stays, so only toString is affected.
  static_cast<KivoDoubleImpl*>(const_cast<KivoAttributeImpl*>(attributeImpl()))->precision(precision);
}

qvString KivoDoubleImpl::toString() const {
  const KivoClassicNumbers classic;
  qvString text;
  text.Number(value_, precision_, 1);
  return text;
}

// The new value takes kTextPrecision, not the precision of this one: a default built with
// precision 2 makes values with precision 8.
KivoAttribute KivoDoubleImpl::newAttribute(const qvString& text) const { return KivoDouble(text, kTextPrecision); }

KivoMeasurement::KivoMeasurement(const qvString& text) {
  // The parse runs in the body rather than in an initializer so that this object is alive while
  // qvUnitSpan reads the text.
  const KivoClassicNumbers classic;
  const qvUnitSpan span = measured([&] { return qvUnitSpan(text); });
  // Reached only after the parse has succeeded. The call names the base operator because the
  // constructors from an implementation are explicit, so the class's own assignment would not
  // accept the pointer.
  qvObjWrap::operator=(new KivoMeasurementImpl(span));
}

KivoMeasurement::KivoMeasurement(const qvUnitSpan& span) : KivoAttribute(new KivoMeasurementImpl(span)) {}

KivoMeasurement::KivoMeasurement(const KivoProperty& property) { takeTyped(property, KivoMeasurementImpl::kTypeId, 1); }

qvUnitSpan KivoMeasurement::getUnitSpan() const { return static_cast<const KivoMeasurementImpl*>(attributeImpl())->span(); }

KivoUnitEnum KivoMeasurement::getUnits() const {
  // The fine variants fold into their plain unit. KivoUnitEnum() in the default case is not an
  // empty handle but POINT, so a length in a further unit is reported, and read by getValue, as
  // points.
  switch (getUnitSpan().Units()) {
    case qvUnitSpan::UnitInchMicro:
    case qvUnitSpan::UnitInch: return KivoUnitEnum::INCH;
    case qvUnitSpan::UnitCentimetre: return KivoUnitEnum::CENTIMETER;
    case qvUnitSpan::UnitPointFine:
    case qvUnitSpan::UnitPoint: return KivoUnitEnum::POINT;
    case qvUnitSpan::UnitMillimetre: return KivoUnitEnum::MILLIMETER;
    case qvUnitSpan::UnitMillipoint: return KivoUnitEnum::MILLIPOINT;
    default: return KivoUnitEnum();
  }
}

double KivoMeasurement::getValueAsUnit(const KivoUnitEnum& unit) const {
  // Each unit's code and the inverse of its fine counts per measure.
  struct UnitScale {
    const KivoUnitEnum* unit;
    qvUnitSpan::UnitCode code;
    double factor;
  };
  static const UnitScale kScales[] = {
      {&KivoUnitEnum::INCH, qvUnitSpan::UnitInch, 1.0 / 72000.0},
      {&KivoUnitEnum::MILLIMETER, qvUnitSpan::UnitMillimetre, 0.00004},
      {&KivoUnitEnum::POINT, qvUnitSpan::UnitPoint, 0.001},
      {&KivoUnitEnum::CENTIMETER, qvUnitSpan::UnitCentimetre, 0.000004},
      {&KivoUnitEnum::MILLIPOINT, qvUnitSpan::UnitMillipoint, 1.0},
  };
  const qvUnitSpan span = getUnitSpan();
  // The units match as handles, which works because each word has one shared implementation.
  // ValueAsUnit gives fine counts, which the factor scales: 72000 counts of an inch times 1/72000
  // is 1.0, and 25000 of a millimetre times 0.00004 is 1.0.
  for (const UnitScale& s : kScales)
    if (*s.unit == unit) return measured([&] { return span.ValueAsUnit(s.code); }) * s.factor;
  return 0.0;
}

double KivoMeasurement::getValue() const { return getValueAsUnit(getUnits()); }

qvString KivoMeasurementImpl::toString() const {
  const KivoClassicNumbers classic;
  qvString text;
  span_.Text(text, 6, 1);
  return text;
}

// Nothing of this value carries over, not even its unit; the text must supply its own.
KivoAttribute KivoMeasurementImpl::newAttribute(const qvString& text) const { return KivoMeasurement(text); }
