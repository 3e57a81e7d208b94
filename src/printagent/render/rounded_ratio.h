// A rounded quotient of two integers through a double, kept for the last pair asked.
// The line advance of a field comes from its line spacing and the resolution, and the
// layout's base advance from that advance: both through a division that takes longer than
// the rest of a field's set-up, for pairs that are the same for nearly every field of a
// job. The answer is the expression's own, worked out again whenever either number differs.
#pragma once

class RoundedRatio {
 public:
  // Quotients a * scale / b rounded half up (0.5 added, then truncated towards zero).
  explicit constexpr RoundedRatio(double scale) : scale_(scale) {}

  // b must not be 0 (the callers ask only for a spacing or an advance they have).
  int Of(int a, int b) {
    if (!known_ || a != a_ || b != b_) {
      a_ = a;
      b_ = b;
      known_ = true;
      value_ = static_cast<int>(static_cast<double>(a) * scale_ / b + 0.5);
    }
    return value_;
  }

 private:
  double scale_;
  bool known_ = false;
  int a_ = 0;
  int b_ = 0;
  int value_ = 0;
};
