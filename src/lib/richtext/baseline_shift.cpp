/*
 * Converts a baseline shift between its text, its archive form and the position it produces. The
 * mode decides which field counts: factor_ for a proportional shift, offset_ for a fixed one,
 * neither for none. Text whose number cannot be read gives a zero amount, hence a neutral shift.
 */
#include "lib/richtext/baseline_shift.h"

#include <cmath>

#include "lib/graphics/devobj_record.h"
#include "lib/platform/stream_file.h"
#include "lib/richtext/classic_number.h"

namespace {

// A length's text: a number ('.' decimals) and a unit name; no number reads as zero.
qvUnitSpan LengthFromText(const qvString& text) {
  uint32_t end = 0;
  while (end < text.Length() && (text[end] == u'-' || text[end] == u'+' || text[end] == u'.' ||
                                 (text[end] >= u'0' && text[end] <= u'9')))
    ++end;
  double amount = 0;
  // ParseDecimal may store a value before it fails: "1.2.3" leaves 1.2 in amount, so it is set
  // back to 0.
  if (end != 0 && !qvTextNumber::ParseDecimal(text.Substring(0, end), amount)) amount = 0;
  qvString name = text.Substring(end, text.Length() - end);
  name.Trim();
  const qvUnitSpan::UnitCode u = qvUnitSpan::StringToUnit(name, qvUnitSpan::DefaultUnits());
  // A length beyond the span's range raises the core's unit error (17107).
  return qvUnitSpan(amount, u);
}

}  // namespace

qvBaselineShift::qvBaselineShift(const qvString& text) {
  qvString t(text);
  t.Trim();
  t.TrimStart();
  uint32_t percent = 0;
  if (t.Equals(u"baseline")) {
    mode_ = None;
  } else if (t.CharInString(u'%', percent, 0)) {
    double n = 0;
    // "50%" passes "50" here and ends as factor 0.5. The parser also accepts "inf" and "nan",
    // hence the test for a finite value.
    if (!qvTextNumber::ParseDecimal(t.Substring(0, percent), n) || !std::isfinite(n)) n = 0;
    factor_ = n * 0.01;
    mode_ = Proportional;
  } else {
    offset_ = LengthFromText(t);
    mode_ = Offset;
  }
}

qvUnitSpan qvBaselineShift::ApplyShift(const qvUnitSpan& position, const qvUnitSpan& reference) const {
  if (mode_ == Proportional) return position + reference * factor_;
  if (mode_ == Offset) return position + offset_;
  return position;
}

qvString qvBaselineShift::GetString() const {
  if (mode_ == Proportional) return qvTextNumber::Decimal(factor_ * 100, 2) + qvString(u"%");
  if (mode_ == Offset) {
    qvString names, token;
    qvUnitSpan::UnitToString(offset_.Units(), names);
    uint32_t pos = 0;
    // Only the first token of the unit's text is written behind the number.
    names.GetToken(u" ,.;/", token, pos);
    return qvTextNumber::Decimal(qvUnitSpan::ValueToUnit(offset_.Value(), offset_.Units()), 2) + token;
  }
  return qvString(u"baseline");
}

bool qvBaselineShift::operator==(const qvBaselineShift& o) const {
  // No shift, zero percent and a zero offset are equal, although their modes differ.
  if (IsNeutral() && o.IsNeutral()) return true;
  if (mode_ != o.mode_) return false;
  if (mode_ == Proportional) return factor_ == o.factor_;
  return mode_ == Offset && offset_ == o.offset_;
}

void qvBaselineShift::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->WriteNum(uint32_t{1});
  f->WriteNum(static_cast<uint32_t>(mode_));
  // Only whole percents are stored: 0.126 is written as 13 and read back as 0.13. The bounds keep
  // a large factor within the range of the cast to 32 bits.
  const double pct = std::round(factor_ * 100);
  f->WriteNum(static_cast<int32_t>(pct > INT32_MAX ? INT32_MAX : pct < INT32_MIN ? INT32_MIN : pct));
  offset_.Serialize(f, flags);
}

void qvBaselineShift::Deserialize(qvStreamFile* f) {
  uint16_t version = 0, mode = 0;
  f->ReadNum(&version);
  f->ReadNum(&mode);
  mode_ = static_cast<ModeCode>(mode);
  int32_t pct = 0;
  f->ReadNum(&pct);
  factor_ = pct * 0.01;
  GfxReadSpan(offset_, f);
}
