// Geometric values built on qvUnitSpan: points and sizes (qvCoordPair), axis-aligned
// rectangles (qvRect, y growing downward, so top is the smaller y), page margins
// (qvMargins) and angles in thousandths of a degree (qvAngle), with the three numeric
// helpers for doubles. Rotations work in unit 3 (millipoints) and turn counter-clockwise
// on the page for a positive angle; the quarter turns are chosen by whole degrees and
// done exactly.
#pragma once

#include <cstdint>

#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"
#include "lib/core/qvunitspan.h"

class qvStreamFile;

// Nearest whole number, halves away from zero; out-of-range values saturate, NaN gives 0.
int32_t QvRound(double x);
// x cut toward zero to digits decimals.
double QvTruncate(double x, unsigned digits);
// x with digits decimals and trailing zeros removed; round 0 cuts instead of rounding.
qvString QvDoubleToString(double x, unsigned digits, int round);

class qvAngle : public qvArchObj {
 public:
  static constexpr uint16_t kTypeId = 16511;
  static constexpr uint16_t kAngleError = 17174;

  qvAngle() = default;
  qvAngle(const qvAngle&) = default;
  explicit qvAngle(double degrees) { Angle(degrees); }
  explicit qvAngle(int32_t degrees) { Degrees(degrees); }
  explicit qvAngle(const qvRegObj&);

  qvObj* NewInstance() const override { return new qvAngle(); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvArchObj::IsDerivedFrom(t); }
  void Deserialize(qvStreamFile* s) override;
  void Serialize(qvStreamFile* s, unsigned long flags) const override;

  int32_t ResValue() const { return thousandths_; }
  // 17174 outside 0 to 359,999; the angle is then unchanged.
  void ResValue(int32_t v);
  double Angle() const { return thousandths_ * 0.001; }
  void Angle(double degrees);
  int32_t Degrees() const { return thousandths_ / 1000; }
  void Degrees(int32_t degrees);
  static int32_t Resolution() { return 100; }

  qvAngle& operator=(double degrees) { return Angle(degrees), *this; }
  qvAngle& operator=(const qvAngle& o) { return ResValue(o.thousandths_), *this; }
  bool operator==(const qvAngle& o) const { return thousandths_ == o.thousandths_; }
  bool operator!=(const qvAngle& o) const { return thousandths_ != o.thousandths_; }
  bool operator<(const qvAngle& o) const { return thousandths_ < o.thousandths_; }
  bool operator<=(const qvAngle& o) const { return thousandths_ <= o.thousandths_; }
  bool operator>(const qvAngle& o) const { return thousandths_ > o.thousandths_; }
  bool operator>=(const qvAngle& o) const { return thousandths_ >= o.thousandths_; }
  qvAngle& operator+=(const qvAngle& o);
  qvAngle& operator-=(const qvAngle& o);
  qvAngle operator+(const qvAngle& o) const { return qvAngle(*this) += o; }
  qvAngle operator-(const qvAngle& o) const { return qvAngle(*this) -= o; }

 private:
  int32_t thousandths_ = 0;
};

class qvCoordPair : public qvArchObj {
 public:
  static constexpr uint16_t kTypeId = 16509;

  qvCoordPair() = default;
  qvCoordPair(const qvCoordPair&) = default;
  qvCoordPair(const qvUnitSpan& x, const qvUnitSpan& y) : x_(x), y_(y) {}
  explicit qvCoordPair(const qvRegObj&);

  qvObj* NewInstance() const override { return new qvCoordPair(); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvArchObj::IsDerivedFrom(t); }
  void Deserialize(qvStreamFile* s) override;
  void Serialize(qvStreamFile* s, unsigned long flags) const override;

  const qvUnitSpan& X() const { return x_; }
  const qvUnitSpan& Y() const { return y_; }
  void X(const qvUnitSpan& x) { x_ = x; }
  void Y(const qvUnitSpan& y) { y_ = y; }

  qvCoordPair& operator=(const qvCoordPair&) = default;
  bool operator==(const qvCoordPair& o) const { return x_ == o.x_ && y_ == o.y_; }
  bool operator!=(const qvCoordPair& o) const { return !(*this == o); }
  // By y first, then x.
  bool operator<(const qvCoordPair& o) const { return y_ != o.y_ ? y_ < o.y_ : x_ < o.x_; }
  bool operator>(const qvCoordPair& o) const { return y_ != o.y_ ? y_ > o.y_ : x_ > o.x_; }
  qvCoordPair& operator+=(const qvCoordPair& o) { return x_ += o.x_, y_ += o.y_, *this; }
  qvCoordPair& operator-=(const qvCoordPair& o) { return x_ -= o.x_, y_ -= o.y_, *this; }
  qvCoordPair operator+(const qvCoordPair& o) const { return qvCoordPair(*this) += o; }
  qvCoordPair operator-(const qvCoordPair& o) const { return qvCoordPair(*this) -= o; }

  qvCoordPair& Grid(const qvCoordPair& step);
  qvCoordPair& Round(const qvCoordPair& step);
  qvCoordPair& Scale(double sx, double sy);
  qvCoordPair RotatePoint(const qvCoordPair& centre, const qvAngle& angle) const;

  static const qvCoordPair& ZeroZero();

 private:
  qvUnitSpan x_, y_;
};

class qvRect : public qvArchObj {
 public:
  static constexpr uint16_t kTypeId = 16510;

  qvRect() = default;
  qvRect(const qvRect&) = default;
  qvRect(const qvUnitSpan& l, const qvUnitSpan& t, const qvUnitSpan& r, const qvUnitSpan& b) { Rect(l, t, r, b); }
  qvRect(const qvCoordPair& a, const qvCoordPair& b) { Rect(a.X(), a.Y(), b.X(), b.Y()); }
  explicit qvRect(const qvRegObj&);

  qvObj* NewInstance() const override { return new qvRect(); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvArchObj::IsDerivedFrom(t); }
  void Deserialize(qvStreamFile* s) override;
  void Serialize(qvStreamFile* s, unsigned long flags) const override;

  const qvUnitSpan& Left() const { return left_; }
  const qvUnitSpan& Top() const { return top_; }
  const qvUnitSpan& Right() const { return right_; }
  const qvUnitSpan& Bottom() const { return bottom_; }

  // Each setter keeps left <= right and top <= bottom.
  void LeftRight(const qvUnitSpan& a, const qvUnitSpan& b);
  void TopBottom(const qvUnitSpan& a, const qvUnitSpan& b);
  void Rect(const qvUnitSpan& l, const qvUnitSpan& t, const qvUnitSpan& r, const qvUnitSpan& b) {
    LeftRight(l, r), TopBottom(t, b);
  }
  void LeftWidth(const qvUnitSpan& l, const qvUnitSpan& w) { LeftRight(l, l + w); }
  void RightWidth(const qvUnitSpan& r, const qvUnitSpan& w) { LeftRight(r - w, r); }
  void TopHeight(const qvUnitSpan& t, const qvUnitSpan& h) { TopBottom(t, t + h); }
  void BottomHeight(const qvUnitSpan& b, const qvUnitSpan& h) { TopBottom(b - h, b); }

  qvCoordPair TopLeft() const { return {left_, top_}; }
  qvCoordPair TopRight() const { return {right_, top_}; }
  qvCoordPair BottomLeft() const { return {left_, bottom_}; }
  qvCoordPair BottomRight() const { return {right_, bottom_}; }
  // Corner setters move one corner and keep the opposite one.
  void TopLeft(const qvCoordPair& p);
  void TopRight(const qvCoordPair& p);
  void BottomLeft(const qvCoordPair& p);
  void BottomRight(const qvCoordPair& p);

  qvUnitSpan Width() const { return right_ - left_; }
  qvUnitSpan Height() const { return bottom_ - top_; }
  // Non-zero flag: the right (bottom) edge stays; else the left (top) one.
  void Width(const qvUnitSpan& w, int flag);
  void Height(const qvUnitSpan& h, int flag);
  qvCoordPair Centre() const;

  int IsDegenerate() const { return right_ <= left_ || bottom_ <= top_; }
  // Edges belong to the rectangle: touching rectangles both overlap and are disjoint.
  int Contains(const qvCoordPair& p) const;
  int Contains(const qvRect& r) const { return Contains(r.TopLeft()) && Contains(r.BottomRight()); }
  int Overlaps(const qvRect& r) const;
  int Disjoint(const qvRect& r) const;

  qvRect& operator+=(const qvCoordPair& d);
  qvRect& operator-=(const qvCoordPair& d);
  qvRect operator+(const qvCoordPair& d) const { return qvRect(*this) += d; }
  qvRect operator-(const qvCoordPair& d) const { return qvRect(*this) -= d; }
  // Union and intersection; ties keep this rectangle's spans, and rectangles that do not
  // meet intersect in the default rectangle.
  qvRect operator|(const qvRect& r) const;
  qvRect& operator|=(const qvRect& r);
  qvRect operator&(const qvRect& r) const;
  qvRect& operator&=(const qvRect& r) { return *this = *this & r; }
  qvRect& operator=(const qvRect&) = default;
  bool operator==(const qvRect& r) const;
  bool operator!=(const qvRect& r) const { return !(*this == r); }

  // The bounding box of the four rotated corners, in unit 3.
  qvRect& Rotate(const qvCoordPair& centre, const qvAngle& angle);

 private:
  qvUnitSpan left_, top_, right_, bottom_;
};

class qvMargins {
 public:
  qvMargins() = default;
  qvMargins(const qvMargins&) = default;
  qvMargins& operator=(const qvMargins&) = default;
  bool operator==(const qvMargins& o) const;
  bool operator!=(const qvMargins& o) const { return !(*this == o); }

  const qvUnitSpan& MarginLeft() const { return left_; }
  const qvUnitSpan& MarginTop() const { return top_; }
  const qvUnitSpan& MarginRight() const { return right_; }
  const qvUnitSpan& MarginBottom() const { return bottom_; }
  void MarginLeft(const qvUnitSpan& s) { left_ = s; }
  void MarginTop(const qvUnitSpan& s) { top_ = s; }
  void MarginRight(const qvUnitSpan& s) { right_ = s; }
  void MarginBottom(const qvUnitSpan& s) { bottom_ = s; }

  void Scale(double factor, int);
  // The four spans as records of their own (flags 0), left, top, right, bottom.
  void SaveFile(qvStreamFile* s) const;
  void LoadFile(qvStreamFile* s);

 private:
  qvUnitSpan left_, top_, right_, bottom_;
};
