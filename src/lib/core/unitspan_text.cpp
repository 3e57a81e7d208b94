// qvUnitSpan: lengths as text ("2.5cm", "12 pt") and the unit names of the catalogue.
// Each name text lists the names of its unit, the abbreviation that Text prints first.
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/core/qvunitspan.h"

namespace {

constexpr uint16_t kInchName = 17104, kCentimetreName = 17105, kPointName = 17106, kMillimetreName = 17108,
                   kMillipointName = 17109;

}  // namespace

void qvUnitSpan::UnitToString(UnitCode u, qvString& out) {
  uint16_t id = 0;
  switch (u) {
    case UnitInchMicro:
    case UnitInch: id = kInchName; break;
    case UnitCentimetre: id = kCentimetreName; break;
    case UnitPointFine:
    case UnitPoint: id = kPointName; break;
    case UnitMillimetre: id = kMillimetreName; break;
    case UnitMillipoint: id = kMillipointName; break;
    default: QvExThrow(qvFormat(kUnitError, static_cast<unsigned long>(u)));
  }
  out.LoadResource(id);
}

qvUnitSpan::UnitCode qvUnitSpan::StringToUnit(const qvString& name, UnitCode fallback) {
  if (!name.IsEmpty()) {
    // Inches before points, so that a bare "in" is never taken for part of another name.
    for (UnitCode u : {UnitInch, UnitCentimetre, UnitMillimetre, UnitPoint, UnitMillipoint}) {
      qvString names;
      UnitToString(u, names);
      uint32_t at = 0;
      if (names.FindNoCase(name, at)) return u;
    }
  }
  return fallback == UnitNone ? DefaultUnits() : fallback;
}

void qvUnitSpan::Text(qvString& out, unsigned digits, int trim) const {
  if (unit_ == UnitNone) {
    out.Number(value_);
    return;
  }
  qvString names, token;
  UnitToString(unit_, names);
  uint32_t pos = 0;
  names.GetToken(u" ,.;/", token, pos);
  out.Number(ValueToUnit(value_, unit_), digits, trim);
  out += token;
}

qvUnitSpan::operator qvString() const {
  qvString s;
  Text(s, 8, 0);
  return s;
}

void qvUnitSpan::SetFromText(const qvString& text, UnitCode fallback) {
  static const qvThreadSafeString kNumber(u"-0123456789.");
  static const qvThreadSafeString kBlanks(u" .,");
  // The first run of number characters, wherever it starts; the unit name follows it.
  const uint32_t first = text.SkipUntil(kNumber);
  const uint32_t run = text.SkipOver(kNumber, first);
  double amount = 0;
  if (run) text.Substring(first, run).Number(&amount);
  uint32_t start = run ? first + run : 0;
  start += text.SkipOver(kBlanks, start);
  const qvString name = text.Substring(start, text.SkipUntil(kBlanks, start));
  const UnitCode u = StringToUnit(name, fallback);
  value_ = UnitToValue(amount, u);
  unit_ = u;
}
