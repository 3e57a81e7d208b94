// qvGfxColour: scales, fractions, the text form, the standard colours and the record.
#include "lib/graphics/colour.h"

#include <cmath>

#include "lib/core/qvexception.h"
#include "lib/core/qvgeometry.h"
#include "lib/graphics/devobj_record.h"

// Stores components as integers on a scale that each object carries, and compares colours by their
// fractions of it. SetRGB, also used by the text form, fixes the scale before the components
// because their setters clamp against it. The fraction setters go through FromNormal, which uses
// the current scale too. The standard colours live in one static table and are recognised by
// fraction, so the scale of the colour asked about need not be 255.
qvGfxColour& qvGfxColour::operator=(const qvGfxColour& o) {
  if (this == &o) return *this;
  qvGfxDevObj::operator=(o);
  red_ = o.red_, green_ = o.green_, blue_ = o.blue_, scale_ = o.scale_;
  return *this;
}

void qvGfxColour::SetRGB(long red, long green, long blue, long scale) {
  // SetRGB(300, -5, 50, 0) gives scale 100 and components 100, 0, 50.
  scale_ = scale <= 0 ? 100 : static_cast<int32_t>(scale > INT32_MAX ? INT32_MAX : scale);
  R(red), G(green), B(blue);
}

void qvGfxColour::SetRGB(const qvString& text) {
  // Three parts: up to the first blank, from there to the next blank, and the rest.
  const uint32_t n = text.Length();
  const char16_t* p = text;
  uint32_t first = 0;
  while (first < n && p[first] != u' ') ++first;
  uint32_t second = first < n ? first + 1 : n;
  while (second < n && p[second] != u' ') ++second;
  // For "12 34 56", first is 2 and second is 5, so the parts start at 0, 3 and 6. When a blank is
  // missing the starts stop at n, which leaves the later parts empty instead of running past the
  // end.
  const uint32_t startTwo = first < n ? first + 1 : n, startThree = second < n ? second + 1 : n;
  int32_t v[3] = {0, 0, 0};
  text.Substring(0, first).Number(&v[0]);
  text.Substring(startTwo, second - startTwo).Number(&v[1]);
  text.Substring(startThree, n - startThree).Number(&v[2]);
  SetRGB(v[0], v[1], v[2], 255);
}

// Rounding loses detail: from scale 255 to 100, both 127 and 128 become 50, so converting back
// cannot restore both.
void qvGfxColour::Scale(long n) {
  if (n < 1) QvExThrow(qvGfxMsg::kScaleBelowOne);
  if (n == scale_) return;
  const double ratio = static_cast<double>(n) / scale_;
  red_ = QvRound(red_ * ratio), green_ = QvRound(green_ * ratio), blue_ = QvRound(blue_ * ratio);
  scale_ = static_cast<int32_t>(n > INT32_MAX ? INT32_MAX : n);
}

int32_t qvGfxColour::FromNormal(double x) const {
  if (!(x > 0)) x = 0;  // NaN too
  if (x > 1) x = 1;
  return QvRound(x * scale_);
}

const qvGfxColour& qvGfxColour::GetStandardColour(StandardColour code) {
  // The rows must stay in the order of the StandardColour enum, which indexes them.
  static const qvGfxColour standard[] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {192, 192, 192, 255},
                                         {128, 128, 128, 255}, {64, 64, 64, 255}};
  return standard[code < StdNone ? code : StdBlack];
}

// The fractions must match exactly. 100, 100, 100 on scale 100 is white, but 50, 50, 50 on that
// scale is not the standard grey, because 50/100 differs from 128/255.
qvGfxColour::StandardColour qvGfxColour::GetStandardColourCode(const qvGfxColour& c) {
  // In this order: black, white, dark grey, light grey, grey.
  for (StandardColour code : {StdBlack, StdWhite, StdDarkGray, StdLightGray, StdGray})
    if (c.Equivalent(GetStandardColour(code))) return code;
  return StdNone;
}

void qvGfxColour::Serialize(qvStreamFile* f, unsigned long flags) const {
  GfxDevRecordWrite<qvGfxDevObj>(*this, f, flags, [&] {
    f->WriteNum(red_);
    f->WriteNum(green_);
    f->WriteNum(blue_);
    f->WriteNum(scale_);
  });
}

void qvGfxColour::Deserialize(qvStreamFile* f) {
  GfxDevRecordRead<qvGfxDevObj>(*this, f, [&] {
    int32_t r = 0, g = 0, b = 0, s = 100;
    f->ReadNum(&r);
    f->ReadNum(&g);
    f->ReadNum(&b);
    f->ReadNum(&s);
    // Bypasses the clamping setters, so a component may exceed the scale: 255 on scale 100 has the
    // fraction 2.55.
    red_ = r, green_ = g, blue_ = b, scale_ = s < 1 ? 100 : s;
  });
}
