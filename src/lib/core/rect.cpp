// qvRect and qvMargins.
#include <algorithm>

#include "lib/core/qvgeometry.h"

// Callers may give the two positions in either order: 9 and 4 store left 4 and right 9. Each edge
// keeps the unit it came with; only the comparison converts.
void qvRect::LeftRight(const qvUnitSpan& a, const qvUnitSpan& b) {
  if (a <= b) left_ = a, right_ = b;
  else left_ = b, right_ = a;
}

void qvRect::TopBottom(const qvUnitSpan& a, const qvUnitSpan& b) {
  if (a <= b) top_ = a, bottom_ = b;
  else top_ = b, bottom_ = a;
}

// A y below the current bottom swaps the two: with bottom 10, a y of 14 gives top 10 and bottom
// 14.
void qvRect::TopLeft(const qvCoordPair& p) { TopBottom(p.Y(), bottom_), LeftRight(p.X(), right_); }
void qvRect::TopRight(const qvCoordPair& p) { TopBottom(p.Y(), bottom_), LeftRight(left_, p.X()); }
void qvRect::BottomLeft(const qvCoordPair& p) { TopBottom(top_, p.Y()), LeftRight(p.X(), right_); }
void qvRect::BottomRight(const qvCoordPair& p) { TopBottom(top_, p.Y()), LeftRight(left_, p.X()); }

void qvRect::Width(const qvUnitSpan& w, int flag) {
  // The edge goes in as a copy, so the argument holds its value even if the call assigns right_.
  if (flag) RightWidth(qvUnitSpan(right_), w);
  else LeftWidth(qvUnitSpan(left_), w);
}

void qvRect::Height(const qvUnitSpan& h, int flag) {
  if (flag) BottomHeight(qvUnitSpan(bottom_), h);
  else TopHeight(qvUnitSpan(top_), h);
}

// Adding half the extent avoids summing two edges, which could exceed 32 bits for large positions.
// The half truncates: edges 2 and 7 give 2 + 5 / 2 = 4.
qvCoordPair qvRect::Centre() const { return {left_ + (right_ - left_) / 2, top_ + (bottom_ - top_) / 2}; }

int qvRect::Contains(const qvCoordPair& p) const {
  return left_ <= p.X() && p.X() <= right_ && top_ <= p.Y() && p.Y() <= bottom_;
}

// Touching edges count here and in Disjoint too, so the two are not opposites: spans 0 to 10 and
// 10 to 20 satisfy both.
int qvRect::Overlaps(const qvRect& r) const {
  return r.right_ >= left_ && r.left_ <= right_ && r.bottom_ >= top_ && r.top_ <= bottom_;
}

int qvRect::Disjoint(const qvRect& r) const {
  return r.right_ <= left_ || r.left_ >= right_ || r.bottom_ <= top_ || r.top_ >= bottom_;
}

qvRect& qvRect::operator+=(const qvCoordPair& d) {
  left_ += d.X(), right_ += d.X(), top_ += d.Y(), bottom_ += d.Y();
  return *this;
}

qvRect& qvRect::operator-=(const qvCoordPair& d) {
  left_ -= d.X(), right_ -= d.X(), top_ -= d.Y(), bottom_ -= d.Y();
  return *this;
}

qvRect qvRect::operator|(const qvRect& r) const {
  qvRect u(*this);
  return u |= r;
}

// There is no test for an empty r: even one of zero size stretches the result to its position.
qvRect& qvRect::operator|=(const qvRect& r) {
  if (r.left_ < left_) left_ = r.left_;
  if (r.top_ < top_) top_ = r.top_;
  if (r.right_ > right_) right_ = r.right_;
  if (r.bottom_ > bottom_) bottom_ = r.bottom_;
  return *this;
}

qvRect qvRect::operator&(const qvRect& r) const {
  qvRect i(*this);
  if (r.left_ > i.left_) i.left_ = r.left_;
  if (r.top_ > i.top_) i.top_ = r.top_;
  if (r.right_ < i.right_) i.right_ = r.right_;
  if (r.bottom_ < i.bottom_) i.bottom_ = r.bottom_;
  // Only crossed edges give the default rectangle; rectangles that merely touch yield one of zero
  // width or height.
  if (i.left_ > i.right_ || i.top_ > i.bottom_) return qvRect();
  return i;
}

bool qvRect::operator==(const qvRect& r) const {
  return left_ == r.left_ && top_ == r.top_ && right_ == r.right_ && bottom_ == r.bottom_;
}

// The result is the upright box around the turned corners, so repeated turns can grow it: a square
// of side 10 turned 45 degrees twice ends near side 20.
qvRect& qvRect::Rotate(const qvCoordPair& centre, const qvAngle& angle) {
  if (angle.Degrees() == 0) return *this;
  const qvCoordPair corners[] = {TopLeft().RotatePoint(centre, angle), TopRight().RotatePoint(centre, angle),
                                 BottomLeft().RotatePoint(centre, angle), BottomRight().RotatePoint(centre, angle)};
  // Rotated corners are all in unit 3, so their counts compare directly.
  qvUnitSpan l = corners[0].X(), t = corners[0].Y(), r = l, b = t;
  for (const qvCoordPair& c : corners) {
    l = std::min(l, c.X()), r = std::max(r, c.X());
    t = std::min(t, c.Y()), b = std::max(b, c.Y());
  }
  left_ = l, top_ = t, right_ = r, bottom_ = b;
  return *this;
}

bool qvMargins::operator==(const qvMargins& o) const {
  return left_ == o.left_ && top_ == o.top_ && right_ == o.right_ && bottom_ == o.bottom_;
}

// The second argument has no effect.
void qvMargins::Scale(double factor, int) {
  left_ *= factor, top_ *= factor, right_ *= factor, bottom_ *= factor;
}
