/*
 * Gathers the margins and the first alignment while the reader runs. Attr() picks the values out
 * of each attribute, Enter() files each distinct one in margins_ under its inch count with the
 * printed number as value, and Translation() joins those values. first_ closes the alignment part:
 * once Text() or Para() has cleared it, Attr() looks at margins only.
 */
#include "lib/richtext/pre_parse_out.h"

#include "lib/richtext/classic_number.h"

namespace {

// Thousandths of a point: the counts of the inch unit.
long Key(const qvUnitSpan& s) { return s.ValueAsUnit(qvUnitSpan::UnitInch); }

double Inches(long key) { return static_cast<double>(key) / 72000.0; }

}  // namespace

qvTextPreParseOut::qvTextPreParseOut(const qvMarkupAttr* map, qvUnitSpan::UnitCode unit, int paragraphFormatting)
    : qvTextMarkupEngineOut(map ? map : qvMarkupXHTMLAttr::Shared()),
      unit_(unit),
      paragraphFormatting_(paragraphFormatting) {}

qvTextPreParseOut::qvTextPreParseOut(const qvTextPreParseOut& o)
    : qvTextMarkupEngineOut(o),
      summary_(o.summary_ ? std::make_unique<qvString>(*o.summary_) : nullptr),
      unit_(o.unit_),
      paragraphFormatting_(o.paragraphFormatting_),
      first_(o.first_),
      justification_(o.justification_) {
  qvTextCopyMarginList(margins_, o.margins_);
}

qvTextPreParseOut& qvTextPreParseOut::operator=(const qvTextPreParseOut& o) {
  if (this == &o) return *this;
  qvTextMarkupEngineOut::operator=(o);
  summary_ = o.summary_ ? std::make_unique<qvString>(*o.summary_) : nullptr;
  unit_ = o.unit_, paragraphFormatting_ = o.paragraphFormatting_, first_ = o.first_;
  justification_ = o.justification_;
  qvTextCopyMarginList(margins_, o.margins_);
  return *this;
}

qvTextPreParseOut::~qvTextPreParseOut() = default;

void qvTextPreParseOut::Reset() {
  qvTextMarkupEngineOut::Reset();
  margins_.Clear();
}

void qvTextPreParseOut::Enter(const qvUnitSpan& position) {
  const long key = Key(position);
  // Level 0 is taken as not yet listed, so a margin met twice keeps one entry. A key of 90000 is
  // filed with the number for 1.25 inches.
  if (qvTextMarginLevel(margins_, key) == 0) margins_.Insert(key, qvTextNumber::Decimal(Inches(key), 2));
}

void qvTextPreParseOut::Attr(const qvTextAttr& a) {
  const bool left = a.MarginLEnable() && a.MarginL().Value() > 0;
  if (left) Enter(a.MarginL());
  if (a.SpecialEnable() && a.Special().Value() != 0 && paragraphFormatting_) {
    qvUnitSpan v(a.Special());
    // The size of the indent counts, not its sign: a left margin of 0.5 inch with a special indent
    // of -0.25 enters 0.5 and 0.75.
    v.Abs().ChangeUnits(qvUnitSpan::UnitInch);
    if (left) v += a.MarginL();
    Enter(v);
  }
  if (paragraphFormatting_ && a.JustifyHEnable() && first_) {
    switch (a.JustifyH()) {
      case qvTextAttr::JustHLeft: justification_.Empty(); break;
      case qvTextAttr::JustHCenter: justification_ = qvString(u"_align_center"); break;
      case qvTextAttr::JustHRight: justification_ = qvString(u"_align_right"); break;
      default: break;
    }
  }
}

const qvString& qvTextPreParseOut::Translation() {
  for (uint32_t i = 0; i < margins_.Count(); ++i) {
    if (!summary_) summary_ = std::make_unique<qvString>();
    else *summary_ += u' ';
    *summary_ += margins_[i]->value;
  }
  // Without margins the unit is not written either. The empty string is static because a reference
  // is returned.
  if (!summary_) {
    static const qvThreadSafeString kEmpty(u"");
    return kEmpty;
  }
  *summary_ += qvString(u" in");
  return *summary_;
}
