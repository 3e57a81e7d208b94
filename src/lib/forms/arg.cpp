// KivoArg: setters empty the value first, so an object or string held before is released.
#include <cmath>

#include "lib/core/qvexception.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/message_ids.h"

// Holds one script value whose kind decides which member is valid. Setters empty the old value,
// then set kind and content; getters check the kind and raise kNotANumberOrKind on a mismatch,
// converting only between integer and double. The self-assignment test is needed because emptying
// would wipe the source.
KivoArg& KivoArg::operator=(const KivoArg& other) {
  if (this == &other) return *this;
  empty();
  kind_ = other.kind_;
  value_ = other.value_;
  object_ = other.object_;
  string_ = other.string_;
  return *this;
}

// The number in value_ stays behind, but no getter reads it once the kind is kEmpty.
void KivoArg::empty() {
  if (kind_ == kObject) object_.setNull();
  if (kind_ == kString) string_ = qvString();
  kind_ = kEmpty;
}

void KivoArg::setBool(int b) {
  empty();
  kind_ = kBool;
  value_.integer = b;
}

void KivoArg::setInteger(int i) {
  empty();
  kind_ = kInteger;
  value_.integer = i;
}

void KivoArg::setDouble(double d) {
  empty();
  kind_ = kDouble;
  value_.real = d;
}

void KivoArg::setString(const qvString& s) {
  empty();
  kind_ = kString;
  string_ = s;
}

void KivoArg::setObject(const KivoObject& o) {
  empty();
  kind_ = kObject;
  object_ = o;
}

int KivoArg::getBool() const {
  if (kind_ != kBool) QvExThrow(KivoMsg::kNotANumberOrKind);
  return value_.integer != 0;
}

int KivoArg::getInteger() const {
  if (kind_ == kInteger) return value_.integer;
  if (kind_ == kDouble) {
    // Truncating a double outside int32_t (or NaN) is undefined: check the range first.
    const double d = value_.real;
    // Both bounds are exclusive: -2147483648.5 passes and truncates to the smallest int32_t, which
    // is defined.
    if (std::isfinite(d) && d > -2147483649.0 && d < 2147483648.0) {
      const auto t = static_cast<int32_t>(d);
      // Only whole numbers convert: 3.0 gives 3, while 3.5 raises.
      if (static_cast<double>(t) == d) return t;
    }
  }
  QvExThrow(KivoMsg::kNotANumberOrKind);
}

double KivoArg::getDouble() const {
  if (kind_ == kDouble) return value_.real;
  if (kind_ == kInteger) return value_.integer;
  QvExThrow(KivoMsg::kNotANumberOrKind);
}

qvString KivoArg::getString() const {
  if (kind_ != kString) QvExThrow(KivoMsg::kNotANumberOrKind);
  return string_;
}

KivoObject KivoArg::getObject() const {
  if (kind_ != kObject) QvExThrow(KivoMsg::kNotANumberOrKind);
  return object_;
}
